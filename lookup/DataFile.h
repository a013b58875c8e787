#pragma once

// The one data file the program reads, as text into the memo and as records into the table.
inline constexpr const char DataFileName[] = "C:\\test2.txt";
