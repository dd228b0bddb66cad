#pragma once
// Where the sector files live and how their member files are found and read. The data root
// depends on the edition: the install root for "hov", the user-data folder for every other one.
// Under it "datadir/Weight" holds the three list files (sector lines, sectorfile.h) and
// "datadir/Sector" the member files, each named after its sector or index, directly in the folder
// or one folder deep, and the same again under "Sector/Temple". Names are used as the client sent
// them (UTF-8), never converted.
#include <string>

namespace se {

// The list files of the weight folder: the system sectors, the user's custom sectors (written by
// addSector) and the index constituents with their weights.
constexpr const char* kSystemSectorFile = "systemSectorWeightData.txt";
constexpr const char* kCustomSectorFile = "customSectorWeightData.txt";
constexpr const char* kIndexWeightFile = "sectorWeightData.txt";

std::string sectorDataRoot(const std::string& edition);
// <root>/datadir/Weight and <root>/datadir/Sector.
std::string weightFolder(const std::string& root);
std::string sectorFolder(const std::string& root);

// Whether the text may become a file name: one plain name, not empty, ".", "..", and without "/"
// or NUL.
bool isPlainFileName(const std::string& name);

// The text of the member file of the sector or index `name`, searched in the sector folder and
// then in "Temple": walking a folder, each file entry makes the candidate <sector folder>/<name>
// and each folder entry <that folder>/<name>; the first candidate read ends the walk, and a
// non-empty text ends the search. With weightedOnly, a text without "|" (no weights) does not end
// it. "" when nothing is found, and for a name that is not a plain file name (nothing is opened).
std::string readSectorMemberFile(const std::string& root, const std::string& name, bool weightedOnly);

// Whether a member file's text is the form with weights: items "CODE|weight.MARKET".
bool hasMemberWeights(const std::string& text);
// One item of that form: code = the text before its first "|" followed by the text from its last
// "." ("600000|0.5.SH" -> "600000.SH"), weight = the text between them. False for an item without
// a "|", or without a "." after it.
bool splitWeightedItem(const std::string& item, std::string& code, std::string& weight);

}  // namespace se
