// Size and last-write time of a file, as the program shows them in path views and in the file
// properties dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qorda {

// A calendar date and time of day (local time where the caller converted it).
struct SystemTime {
    int year = 1601;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// The file's size in bytes (the full 64-bit size); 0 when it cannot be found or is a folder.
uint64_t Get_FSize(const std::string& path);

// The file's last-write time in local time, by FileTimeText. A file that cannot be found gives
// the zero file time, "1601/01/01, 00:00:00.000" (unconverted, so that it stays in 1601 west of UTC).
std::string Get_FTime(const std::string& path);

// The Windows file time of a POSIX time (seconds and nanoseconds since 1970); 0 for times
// before 1601.
uint64_t unixToFileTime(int64_t seconds, int64_t nanoseconds);

// The local date and time of a Windows file time (100 ns units since 1601-01-01 UTC); times
// The zero file time gives 1601-01-01 in local time.
SystemTime fileTimeToLocal(uint64_t fileTime);

// "yyyy/mm/dd, hh:mm:ss.mmm".
std::string FileTimeText(const SystemTime& t);

// prefix, then n as two digits (the last two digits of 100 + n).
std::string Pad2(std::string_view prefix, int n);

}  // namespace qorda
