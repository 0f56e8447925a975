// The small texts of a session of memory operations: values given on the command line
// (avrdude's immediate format), values written as text, the lock byte.
#pragma once

#include "base/WinTypes.h"

#include <string>
#include <vector>

namespace cli {

// "0x3F,12 0b101, 017": numbers in C's notation (0x hexadecimal, 0 octal, 0b binary, else
// decimal), separated by commas or blanks, each 0 to 255; the reason when not.
std::string ImmediateValues(const std::string& text, std::vector<BYTE>& values);

// The bytes as text, separated by commas and ended by a new line: h "0x3f", d "63",
// o "077", b "0b00111111".
std::string ValuesText(const std::vector<BYTE>& bytes, char format);

// The lock byte of a lock mode in the family's layout: LB1 bit 1 and LB2 bit 2, 0 when
// programmed, every other bit 1 (mode 1 0xFF, mode 2 0xFD, mode 3 0xF9).
BYTE LockByte(int mode);
// The lock mode a lock byte asks for; 0 for LB2 without LB1, which is no mode.
int LockModeOfByte(BYTE value);

// printf into a string of whatever length it takes.
std::string SessionText(const char* pattern, ...);

} // namespace cli
