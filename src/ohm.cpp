// ohm: applies Ohm's law to a fixed voltage and resistance and prints the
// resulting current as a short German report.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Every line ends in std::endl, which flushes, so a failed write shows in the
// stream state right after the line that caused it. errno still holds the
// reason only at that moment: a later flush of the failed stream may clear it.
void exit_if_write_failed()
{
    if (std::cout) {
        return;
    }
    const int reason = errno;
    // Standard error is unbuffered, and fprintf still hands it the whole line
    // in one write. If that fails too, nobody is left to tell; the status
    // still does.
    static_cast<void>(std::fprintf(stderr, "ohm: write error: %s\n", std::strerror(reason)));
    std::exit(EXIT_FAILURE);
}

} // namespace

int main()
{
    const double voltage = 220.0;
    const double resistance = 100.0;
    const double current = voltage / resistance;

    std::cout << "Bei einer Spannung von " << voltage << " Volt" << std::endl;
    exit_if_write_failed();
    std::cout << "und einem Widerstand von " << resistance << " Ohm" << std::endl;
    exit_if_write_failed();
    std::cout << "betraegt die Stromstaerke " << current << " Ampere!" << std::endl;
    exit_if_write_failed();
    std::cout << std::endl;
    exit_if_write_failed();
    return EXIT_SUCCESS;
}
