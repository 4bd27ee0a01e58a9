#include "platform/process/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "platform/os_error.h"
#include "platform/text.h"

namespace qv {

LineReader::LineReader(UniqueFd fd, InvalidUtf8 invalid)
    : m_fd(std::move(fd))
    , m_invalid(invalid)
    , m_buffer(buffer_size)
{
}

Result<LineRead> LineReader::finished_line(std::string line) const
{
    if (!is_valid_utf8(line)) {
        if (m_invalid == InvalidUtf8::Fail)
            return error("stream did not contain valid UTF-8");
        line = lossy_utf8(line);
    }
    return LineRead { LineStatus::Line, std::move(line) };
}

Result<LineRead> LineReader::read_line(std::optional<Deadline> deadline)
{
    for (;;) {
        if (m_start < m_end) {
            auto const* begin = m_buffer.data() + m_start;
            auto const* newline = static_cast<char const*>(std::memchr(begin, '\n', m_end - m_start));
            if (newline) {
                m_partial.append(begin, newline);
                m_start += static_cast<std::size_t>(newline - begin) + 1;
                std::string line = std::exchange(m_partial, {});
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return finished_line(std::move(line));
            }
            m_partial.append(begin, m_end - m_start);
            m_start = m_end = 0;
        }
        if (m_at_end) {
            if (m_partial.empty())
                return LineRead { LineStatus::EndOfStream, {} };
            return finished_line(std::exchange(m_partial, {}));
        }
        bool timed_out = false;
        TRY(fill(deadline, timed_out));
        if (timed_out)
            return LineRead { LineStatus::TimedOut, {} };
    }
}

Result<void> LineReader::fill(std::optional<Deadline> deadline, bool& timed_out)
{
    for (;;) {
        if (deadline) {
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            pollfd polled { m_fd.get(), POLLIN, 0 };
            int const ready = ::poll(&polled, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0) {
                m_broken = true;
                return error(last_os_error_text());
            }
            if (ready == 0) {
                timed_out = true;
                return {};
            }
        }
        auto const count = ::read(m_fd.get(), m_buffer.data(), m_buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            m_broken = true;
            return error(last_os_error_text());
        }
        m_start = 0;
        m_end = static_cast<std::size_t>(count);
        m_at_end = count == 0;
        return {};
    }
}

} // namespace qv
