#include "HelpLookup.h"

#include "HelpFile.h"
#include "backend/Backend.h"
#include "seam/Help.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace vcl::help {

namespace {

std::string Quoted(const std::string& path) { return "«" + path + "»"; }

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

// An absolute path without empty and "." segments, each ".." taken back with
// the segment before it, and without a trailing separator; a ".." above the
// root stays, as the platform's own path cleaning leaves it.
std::string CleanPath(const std::string& path)
{
    std::vector<std::string> segments;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty() && segments.back() != "..")
                segments.pop_back();
            else
                segments.push_back(segment);
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string clean;
    for (const std::string& segment : segments)
        clean += "/" + segment;
    return clean.empty() ? "/" : clean;
}

// The program's own folder, then its data folder relative to it (an install
// unpacked anywhere), then the data folder it was built for. Relative
// folders are dropped: they would name the current folder.
std::vector<std::string> Folders()
{
    std::vector<std::string> folders;
    if (std::optional<std::vector<std::string>> instead = seam::HelpFoldersInstead()) {
        folders = std::move(*instead);
    } else {
        const std::optional<std::string> programFolder = backend::ProgramFolder();
        if (!programFolder)
            throw HelpFailure{"программа ещё не запущена"};
        folders = {*programFolder, *programFolder + "/../" KESTAVIN_RELATIVE_DATADIR, KESTAVIN_DATADIR};
    }
    std::vector<std::string> usable;
    for (const std::string& folder : folders) {
        if (!IsAbsolutePath(folder))
            continue;
        std::string clean = CleanPath(folder);
        if (std::find(usable.begin(), usable.end(), clean) == usable.end())
            usable.push_back(std::move(clean));
    }
    return usable;
}

std::string FilePath(const std::string& folder, const std::string& fileName)
{
    return folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
}

// What went wrong on a file's way to the program, as the user reads it;
// empty for a file that came well. A failure is never called "not found"
// unless it was one.
std::string Trouble(const backend::FileDelivery& delivery)
{
    using T = backend::FileDelivery::Trouble;
    switch (delivery.trouble) {
    case T::None: return {};
    case T::NoAnswer: return "сервер не ответил";
    case T::Unreachable: return "нет связи с сервером";
    case T::Status:
        if (delivery.status == 404 || delivery.status == 410)
            return "файл не найден на сервере";
        if (delivery.status >= 500)
            return "ошибка сервера " + std::to_string(delivery.status);
        return "сервер ответил кодом " + std::to_string(delivery.status);
    case T::Rejected: return "сервер прислал не файл справки (" + delivery.reason + ")";
    case T::NotStored: return "файл не удалось сохранить для программы (" + delivery.reason + ")";
    }
    return {};
}

// One byte more than allowed, in case the file grew since its size was
// taken; nothing when reading failed.
std::optional<std::string> ReadUpToLimit(std::ifstream& file)
{
    std::string bytes(kMaxHelpFileSize + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file.bad())
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

} // namespace

HelpFileContent ReadHelpFile(const std::string& fileName)
{
    namespace fs = std::filesystem;
    const std::vector<std::string> folders = Folders();
    // A file the system would not let us look at (a folder on the way we may
    // not search) may be there: unless a later folder has one, that is what
    // is said, with the system's reason, not that there is none.
    std::optional<HelpFailure> unreadable;
    for (const std::string& folder : folders) {
        const std::string path = FilePath(folder, fileName);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
            if (!unreadable)
                unreadable = HelpFailure{"файл не читается: " + error.message(), path};
            continue;
        }
        if (!fs::exists(status))
            continue;
        if (fs::is_directory(status))
            throw HelpFailure{"на месте файла находится папка", path};
        if (!fs::is_regular_file(status))
            throw HelpFailure{"это не обычный файл", path};
        if (const std::uintmax_t size = fs::file_size(path, error); !error && size > kMaxHelpFileSize)
            throw HelpFailure{"файл больше 1 МиБ", path};
        errno = 0;
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw HelpFailure{errno ? "файл не читается: " + std::generic_category().message(errno) : "файл не читается",
                              path};
        std::optional<std::string> bytes = ReadUpToLimit(file);
        if (!bytes)
            throw HelpFailure{"файл не читается", path};
        const backend::FileDelivery delivery = backend::DeliveryOf(path);
        return {path, std::move(*bytes), delivery.savedCopy ? Trouble(delivery) : std::string()};
    }
    // Where the file was brought over a network and failed on its way, that
    // is the reason; a 404 is the lookup's own "not found", with where it looked.
    if (!folders.empty()) {
        const backend::FileDelivery delivery = backend::DeliveryOf(FilePath(folders.front(), fileName));
        const bool notFound = delivery.trouble == backend::FileDelivery::Trouble::Status
            && (delivery.status == 404 || delivery.status == 410);
        if (const std::string trouble = Trouble(delivery); !trouble.empty() && !notFound)
            throw HelpFailure{trouble};
    }
    if (unreadable)
        throw *unreadable;
    std::string searched;
    for (const std::string& folder : folders)
        searched += (searched.empty() ? "" : ", ") + Quoted(backend::DisplayName(folder));
    throw HelpFailure{"файл не найден (искали в папках: " + searched + ")"};
}

std::string HelpFileProblem(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::optional<std::string> bytes = file ? ReadUpToLimit(file) : std::nullopt;
    if (!bytes)
        return "файл не читается";
    const HelpParseResult parsed = ParseHelpFile(*bytes);
    return parsed.ok() ? std::string() : DescribeError(parsed);
}

} // namespace vcl::help
