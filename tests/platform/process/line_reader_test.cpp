/*
 * Sends prepared bytes through a real pipe and checks how LineReader splits them, treats invalid
 * UTF-8 and obeys a deadline. Each test writes into the pipe and moves the read end into the
 * reader. Closing the write end is what lets the reader reach the end of the stream; the deadline
 * test keeps it open so that the read has something to wait for.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/process/line_reader.h"
#include "support/result_assertions.h"

using namespace qv;
using namespace std::chrono_literals;

namespace {

struct PipeEnds {
    UniqueFd read_end;
    UniqueFd write_end;
};

PipeEnds make_pipe()
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    return { UniqueFd(fds[0]), UniqueFd(fds[1]) };
}

void write_text(UniqueFd const& fd, std::string_view text)
{
    ASSERT_EQ(write(fd.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

std::string next_line(LineReader& reader)
{
    auto line = reader.read_line();
    EXPECT_TRUE(line.ok());
    EXPECT_EQ(line.value().status, LineStatus::Line);
    return line.value().text;
}

} // namespace

TEST(LineReader, SplitsLinesAndRemovesTheirEnds)
{
    auto ends = make_pipe();
    std::string const long_line(20000, 'x');
    // About 20 KB goes in before anything reads, which works because a Linux pipe normally holds
    // 64 KiB; a much longer text would block here.
    write_text(ends.write_end, "one\r\ntwo\n\n  \r\n" + long_line + "\nlast without end");
    ends.write_end.reset();
    LineReader reader(std::move(ends.read_end));

    EXPECT_EQ(next_line(reader), "one");
    EXPECT_EQ(next_line(reader), "two");
    EXPECT_EQ(next_line(reader), "");
    EXPECT_EQ(next_line(reader), "  ");
    EXPECT_EQ(next_line(reader), long_line);
    EXPECT_EQ(next_line(reader), "last without end");
    auto end = reader.read_line();
    ASSERT_OK(end);
    EXPECT_EQ(end.value().status, LineStatus::EndOfStream);
}

TEST(LineReader, InvalidTextIsAnErrorAndReadingGoesOn)
{
    auto ends = make_pipe();
    write_text(ends.write_end, "ok\n\xff\xfe bad\n中文\n");
    ends.write_end.reset();
    LineReader reader(std::move(ends.read_end));

    EXPECT_EQ(next_line(reader), "ok");
    // The bad line is used up by the failed read, so the next call starts at the line after it.
    ASSERT_ERROR(reader.read_line(), "stream did not contain valid UTF-8");
    EXPECT_FALSE(reader.broken());
    EXPECT_EQ(next_line(reader), "中文");
}

TEST(LineReader, InvalidTextCanBeReadWithReplacementCharacters)
{
    auto ends = make_pipe();
    write_text(ends.write_end, "ok\n\xff bad\n中文\nend\xfe");
    ends.write_end.reset();
    LineReader reader(std::move(ends.read_end), InvalidUtf8::Replace);

    EXPECT_EQ(next_line(reader), "ok");
    // One invalid byte turns into one U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(next_line(reader), "\xEF\xBF\xBD bad");
    EXPECT_EQ(next_line(reader), "中文");
    EXPECT_EQ(next_line(reader), "end\xEF\xBF\xBD");
}

TEST(LineReader, DeadlineEndsAWaitWithoutLosingThePartialLine)
{
    auto ends = make_pipe();
    write_text(ends.write_end, "partial");
    LineReader reader(std::move(ends.read_end));

    auto waited = reader.read_line(std::chrono::steady_clock::now() + 20ms);
    ASSERT_OK(waited);
    // The seven bytes already read must stay buffered, since the pipe no longer holds them.
    EXPECT_EQ(waited.value().status, LineStatus::TimedOut);

    write_text(ends.write_end, " line\n");
    EXPECT_EQ(next_line(reader), "partial line");
}
