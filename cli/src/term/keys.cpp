/*
 * Turns raw terminal bytes into key presses. read_key classifies one byte and hands ESC to the
 * escape-sequence reader. That reader polls with a short timeout, so a lone Escape is told apart
 * from an arrow or Home/End sequence. An unrecognised sequence is consumed up to its final byte
 * and reported as Other.
 */
#include "term/keys.hpp"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "support/expected.hpp"

namespace zelk::term {
namespace {

// How long the rest of an escape sequence may take to arrive before a lone
// Escape key is assumed.
constexpr int sequence_timeout_ms = 50;

Result<unsigned char> read_byte(int fd) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) return byte;
        // A read of 0 bytes means the input is closed, so a prompt waiting for a key cannot go on.
        if (n == 0) return fail("Failed to read from the terminal: end of input");
        if (errno == EINTR) continue;
        return fail(std::string("Failed to read from the terminal: ") + std::strerror(errno));
    }
}

// The next byte if one arrives soon, nothing otherwise.
Result<std::optional<unsigned char>> read_byte_soon(int fd) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, sequence_timeout_ms);
        // No byte arrived within sequence_timeout_ms.
        if (ready == 0) return std::optional<unsigned char>{};
        if (ready > 0) break;
        if (errno == EINTR) continue;
        return fail(std::string("Failed to read from the terminal: ") + std::strerror(errno));
    }
    ZELK_TRY_ASSIGN(auto byte, read_byte(fd));
    return std::optional<unsigned char>(byte);
}

Result<KeyPress> read_escape_sequence(int fd) {
    ZELK_TRY_ASSIGN(auto introducer, read_byte_soon(fd));
    if (!introducer) return KeyPress{Key::Escape};
    // Only the '[' and 'O' introducers are parsed further. Any other byte after ESC is reported as
    // one unknown key.
    if (*introducer != '[' && *introducer != 'O') return KeyPress{Key::Other};

    // Parameter and intermediate bytes up to the final byte.
    for (;;) {
        ZELK_TRY_ASSIGN(auto next, read_byte_soon(fd));
        if (!next) return KeyPress{Key::Other};
        const unsigned char b = *next;
        // Bytes outside 0x40 to 0x7e, such as "1;5" in ESC [1;5A, are skipped. The first byte
        // inside that range ends the sequence.
        if (b < 0x40 || b > 0x7e) continue;
        switch (b) {
            case 'A':
                return KeyPress{Key::Up};
            case 'B':
                return KeyPress{Key::Down};
            case 'H':
                return KeyPress{Key::Home};
            case 'F':
                return KeyPress{Key::End};
            default:
                return KeyPress{Key::Other};
        }
    }
}

}  // namespace

Result<KeyPress> read_key(int fd) {
    ZELK_TRY_ASSIGN(auto byte, read_byte(fd));
    const unsigned char b = byte;
    if (b == 0x1b) return read_escape_sequence(fd);
    if (b == '\r' || b == '\n') return KeyPress{Key::Enter};
    if (b == ' ') return KeyPress{Key::Space};
    // Printable ASCII except space, which has its own key. Other controls and the bytes of
    // multibyte UTF-8 become Other.
    if (b > 0x20 && b < 0x7f) return KeyPress{Key::Character, static_cast<char>(b)};
    return KeyPress{Key::Other};
}

}  // namespace zelk::term
