// The tool's console texts, typed out again here so that a change to any of
// them shows up as a failing test.
#pragma once

#include <string>

inline const std::string intro =
    "Vesk's spritesheet converter "
    "\n\nThis program will decompressed bitmaps. \nIt will load bitmaps in succession. (ex: name0.bmp, name1.bmp...)"
    "\n\nPlease input name of the images to load \n(only the name, no ending numbers or .bmp): ";
inline const std::string numberPrompt = "\nPlease input images starting number: ";
inline const std::string completed = "\n***Completed Successfully***\n\n";

inline std::string notFound(const std::string &path) { return "\n\n" + path + " not found.\n\n"; }
// why: the reason the tool gives, without its full stop.
inline std::string notWritten(const std::string &path, const std::string &why)
{
    return "\n\n" + path + " could not be written: " + why + ".\n\n";
}
inline std::string warning(const std::string &path)
{
    return "\n\n\n\n\a!!!WARNING!!!\n\n '" + path + "' already exist.\n\nPress 1 to overwrite, or press 0 to quit: ";
}
