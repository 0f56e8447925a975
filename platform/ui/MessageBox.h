// Message boxes: every box of the program goes through one presenter, titled with the
// executable's base name. Tests replace the presenter with a recorder.
#pragma once

#include "base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

inline constexpr UINT MB_OK = 0x00000000u;
inline constexpr UINT MB_ICONSTOP = 0x00000010u;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030u;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000u;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

namespace platform::ui {

class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    // Shows the box modally over owner (may be null) and returns the button pressed.
    virtual int Show(QWidget* owner, const std::string& title, const std::string& text,
                     UINT type) = 0;
};

// The presenter in use: real Qt message boxes unless a test installed another.
MessageBoxPresenter& CurrentPresenter();
// Installs a presenter; nullptr goes back to the real one.
void InstallPresenter(MessageBoxPresenter* presenter);

// The executable's base name, the title of every box.
std::string ApplicationName();

// Records every box instead of showing it; answers IDOK. A callback, when set, runs while
// the box "is shown", so a test can look at the program's state at that moment.
class RecordingPresenter final : public MessageBoxPresenter {
public:
    struct Box {
        std::string title;
        std::string text;
        UINT type;
    };

    RecordingPresenter() { InstallPresenter(this); }
    ~RecordingPresenter() override { InstallPresenter(nullptr); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    int Show(QWidget* owner, const std::string& title, const std::string& text, UINT type) override;

    const std::vector<Box>& Boxes() const { return m_boxes; }
    std::vector<std::string> Texts() const;
    void Clear() { m_boxes.clear(); }
    void OnShow(std::function<void(const Box&)> callback) { m_onShow = std::move(callback); }

private:
    std::vector<Box> m_boxes;
    std::function<void(const Box&)> m_onShow;
};

} // namespace platform::ui

// A box with an OK button over owner, titled with the program's name.
int AfxMessageBox(QWidget* owner, const std::string& text, UINT type = MB_OK);
