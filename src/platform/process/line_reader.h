#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/unique_fd.h"
#include "platform/result.h"

namespace qv {

enum class LineStatus {
    Line,
    EndOfStream,
    TimedOut,
};

struct LineRead {
    LineStatus status;
    std::string text; // the line without its "\n" or "\r\n"; empty unless status is Line
};

// What a line that is not valid UTF-8 gives: an error ("stream did not contain valid UTF-8"),
// or the line with U+FFFD for each bad sequence. Either way its bytes are consumed.
enum class InvalidUtf8 { Fail, Replace };

// Reads a pipe line by line through an 8 KiB buffer.
class LineReader {
public:
    static constexpr std::size_t buffer_size = 8192;
    using Deadline = std::chrono::steady_clock::time_point;

    explicit LineReader(UniqueFd fd, InvalidUtf8 invalid = InvalidUtf8::Fail);

    // With a deadline, gives TimedOut when no complete line has arrived by then; the bytes read
    // so far stay in the reader.
    Result<LineRead> read_line(std::optional<Deadline> deadline = std::nullopt);

    // True after the pipe itself failed (not merely a line of invalid text).
    bool broken() const { return m_broken; }
    UniqueFd release_fd() { return std::move(m_fd); }

private:
    Result<void> fill(std::optional<Deadline> deadline, bool& timed_out);
    Result<LineRead> finished_line(std::string line) const;

    UniqueFd m_fd;
    InvalidUtf8 m_invalid;
    std::vector<char> m_buffer;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    std::string m_partial;
    bool m_at_end = false;
    bool m_broken = false;
};

} // namespace qv
