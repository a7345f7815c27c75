#include "mmdb_stage.h"

#include "converter_files.h"
#include "folder_answers.h"
#include "mmdb_file.h"

namespace tarnwell {

bool convertFolderToMmdb(FileSystem &fs, Console &console, const MmdbConversion &job)
{
    const std::string output = !job.output.empty() ? job.output : FindFileName(fs, "Tarnwell.mmdb");
    const std::vector<std::string> databases = ExportedDatabases();
    std::vector<std::string> inputs;
    for (const std::string &database : databases)
        inputs.push_back(FindFileName(fs, database));
    FileError fileError;
    if (!CheckOutputTarget(fs, output, inputs, fileError))
        return console.fail(fileError.reason);

    console.out << "reading the databases of this folder...\n";
    MmdbDataSection data;
    FolderAnswers answers;
    std::string error;
    if (!AnswerFolder(fs, data, answers, error))
        return console.fail(error);
    for (const std::string &refused : answers.refused)
        console.warn("left out, as the engine leaves it out: " + refused);
    if (answers.databases.empty()) {
        std::string names;
        for (const std::string &database : databases)
            names += (names.empty() ? "" : ", ") + database;
        return console.fail("no database in this folder to export (" + names + ")");
    }

    console.out << "writing " << output << "...\n";
    std::string file;
    MmdbFileSummary summary;
    if (!WriteMmdbFile(answers, data, job.buildEpoch, file, summary))
        return console.fail(output + ": the answers need more than the format's 32-bit records can name");
    if (!ReplaceFile(fs, output, file, fileError))
        return console.fail(fileError.reason);
    console.out << output << ": the answers of";
    for (const std::string &database : answers.databases)
        console.out << " " << database;
    console.out << "; " << answers.answered << " pieces answered, " << answers.unanswered + answers.unknown
                << " without a record (" << answers.unanswered << " the engine finds nothing for, " << answers.unknown
                << " answered 未知数据); " << summary.nodeCount << " nodes of " << summary.recordSize << " bits, "
                << summary.dataBytes << " bytes of records\n";
    return true;
}

}  // namespace tarnwell
