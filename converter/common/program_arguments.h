// The program's arguments as UTF-8, the form in which the file-system seam
// takes names.
#pragma once

#include <string>
#include <vector>

namespace tarnwell {

// Without the program's own name.
std::vector<std::string> ProgramArguments(int argc, char **argv);

// An argument that is a text rather than a name (the edition) in UTF-8, the
// form the databases store. On this system arguments come in the encoding
// of the user's locale; false when `argument` is not valid text in it.
bool TextArgumentToUtf8(const std::string &argument, std::string &utf8);

// Keeps the standard streams from being taken by the files the run opens:
// one that was closed is opened on a file that refuses writes, so output
// meant for the terminal never lands in a database and still counts as a
// failed write.
void HoldStandardStreams();

}  // namespace tarnwell
