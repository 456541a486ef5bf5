// The help viewer: which topic of which file it shows, where its links lead
// and its history. The window itself is the platform's
// (backend::HelpWindowPeer); it shows one help file and never reaches beyond
// it: links go only to its topics.
#include "Help.h"
#include "HelpDocument.h"
#include "HelpFile.h"
#include "HelpLookup.h"
#include "backend/Backend.h"
#include "seam/Help.h"

#include <iostream>
#include <string_view>
#include <utility>

namespace vcl::help {

namespace {

class Viewer {
public:
    // `savedBecause`: why the file shown is a copy kept from an earlier
    // visit, which every topic then says; empty for the file itself.
    void Open(const std::string& fileName, HelpParseResult file, const std::string& topic,
              const std::string& savedBecause)
    {
        if (!window_)
            window_ = backend::CreateHelpWindowPeer({[this](const std::string& link) { Follow(link); },
                                                     [this] { GoBack(); }})
                          .release();
        // Back leads through what the reader saw in this window since it was
        // opened, not into another file or an earlier visit.
        if (!window_->Visible() || fileName != fileName_)
            history_.clear();
        else if (topic != topic_)
            history_.push_back(topic_);
        fileName_ = fileName;
        file_ = std::move(file);
        savedBecause_ = savedBecause;
        ShowTopic(*file_.Find(topic));
        window_->Present();
    }

    void Close()
    {
        delete window_;
        window_ = nullptr;
    }

private:
    // The one rule of where a link leads: only "#id" of another topic of
    // this file; anything with a scheme, host, path or query (web pages,
    // local files, other help files) leads nowhere, however the author wrote
    // it. A window is told which of its links lead somewhere, and follows
    // only those; whatever it reports is held to the rule again.
    const HelpTopic* Target(std::string_view link) const
    {
        if (link.size() < 2 || link.front() != '#' || !IsValidTopicId(link.substr(1)))
            return nullptr;
        const HelpTopic* target = file_.Find(link.substr(1));
        return target && target->id != topic_ ? target : nullptr;
    }

    void Follow(const std::string& link)
    {
        const HelpTopic* target = Target(link);
        if (!target)
            return;
        history_.push_back(topic_);
        ShowTopic(*target);
    }

    void GoBack()
    {
        if (history_.empty())
            return;
        const HelpTopic* previous = file_.Find(history_.back());
        history_.pop_back();
        if (previous)
            ShowTopic(*previous);
    }

    void ShowTopic(const HelpTopic& topic)
    {
        topic_ = topic.id;
        // The file was read whole, every topic measured against the limits:
        // this one renders.
        const std::string notice =
            savedBecause_.empty() ? std::string() : "Показана сохранённая копия справки: " + savedBecause_ + ".";
        TopicDocument document = RenderTopic(
            topic.title, topic.markdown, [this](std::string_view link) { return Target(link) != nullptr; }, false,
            notice);
        backend::HelpPage page{topic.title, std::move(document.html), {}, !history_.empty()};
        for (const HelpTopic& other : file_.topics)
            if (const std::string link = "#" + other.id; Target(link))
                page.links.push_back(link);
        window_->ShowPage(page);
        seam::HelpTopicShown(fileName_, topic_, topic.title);
    }

    // Not owned by a smart pointer: the window must not outlive the platform,
    // so it goes with CloseViewer (the application's Run calls it), never
    // with the static destructors at exit.
    backend::HelpWindowPeer* window_ = nullptr;
    std::string fileName_;
    std::string topic_;
    HelpParseResult file_;
    std::string savedBecause_;
    std::vector<std::string> history_;
};

Viewer& TheViewer()
{
    static Viewer viewer;
    return viewer;
}

bool IsBareFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos
        && name.find('\0') == std::string::npos;
}

void OpenTopic(const std::string& fileName, const std::string& topic)
{
    if (!IsBareFileName(fileName))
        throw HelpFailure{"имя файла справки должно быть простым, без папки"};
    const HelpFileContent content = ReadHelpFile(fileName);
    HelpParseResult file = ParseHelpFile(content.bytes);
    if (!file.ok())
        throw HelpFailure{DescribeError(file), content.path};
    if (!file.Find(topic))
        throw HelpFailure{"в файле нет такого раздела", content.path};
    TheViewer().Open(fileName, std::move(file), topic, content.savedBecause);
}

void Report(const std::string& message) noexcept
{
    try {
        if (backend::CanShowWindows()) {
            backend::ShowMessageBox(backend::MessageKind::Warning, "Справка", message, {});
        } else {
            std::cerr << message << '\n';
        }
    } catch (...) {
        // Nothing is left to tell the user through; the program goes on.
    }
}

} // namespace

void Jump(const std::string& fileName, const std::string& topic)
{
    std::string reason;
    // Once the file is found, the message names the copy that was read:
    // the one to mend, where several folders may hold one.
    std::string file = fileName;
    try {
        OpenTopic(fileName, topic);
        return;
    } catch (const HelpFailure& failure) {
        reason = failure.reason;
        if (!failure.path.empty())
            file = backend::DisplayName(failure.path);
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "внутренняя ошибка";
    }
    Report("Не удаётся открыть раздел «" + topic + "» справки «" + file + "»: " + reason + ".");
}

void CloseViewer()
{
    TheViewer().Close();
}

} // namespace vcl::help
