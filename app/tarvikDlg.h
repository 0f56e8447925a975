// The main dialog: the programmer's one window. It owns the port, the progress control,
// the first-run notice, the hex text and the flash image, and the two delay factors.
//
// Its code is split by concern: tarvikDlg.cpp (the window, its bindings and routing),
// SerialLink.cpp (the chip's serial programming lines), DeviceOperations.cpp (erase,
// blank check, program, verify, auto, lock bits), ChipMenu.cpp (the window menu's Read Chip
// to File and Chip Information), HexLoader.cpp (the Intel HEX loader),
// Settings.cpp (stored settings and port selection), EngineFrontEnd.cpp (what the engine
// shows, through the window). The link and the device operations are the engine's (isp/);
// the dialog's members of the same names are thin calls into it.
#pragma once

#include "app/LptDlg.h"
#include "base/WinTypes.h"
#include "controls/TextProgressCtrl.h"
#include "isp/Adapters.h"
#include "isp/DeviceOperations.h"
#include "isp/FlashImage.h"
#include "isp/RunControl.h"
#include "isp/SerialLink.h"
#include "isp/WindowTiming.h"
#include "platform/FileIdentity.h"
#include "port/ParallelPort.h"

#include <QDialog>
#include <QIcon>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QPaintEvent;
class CDataExchange;

namespace platform::ui {
class BusyWindow;
class SystemMenu;
} // namespace platform::ui

class CTarvikDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr UINT kFileBufferSize = 24576;
    static constexpr UINT kFlashImageSize = isp::kFlashImageSize;
    // The file dialogs' filters: the program's own ".rom" first, then the names other tools
    // give Intel HEX files, then everything, for a file that carries no usual extension.
    static constexpr char kHexFileFilter[] =
        "Hex File (*.rom);;Intel HEX (*.hex *.ihx *.ihex);;All files (*)";

    explicit CTarvikDlg(QWidget* pParent = nullptr);
    ~CTarvikDlg() override;

    // Builds the window from its template, runs OnInitDialog, then the modal loop.
    int DoModal();
    // Builds the window and runs OnInitDialog without entering a modal loop.
    void Create();
    // A hex file to open as Open Hex File would, once the window is up (the command line's).
    void SetStartFile(const std::string& path) { m_strStartFile = path; }

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Window.
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    QIcon OnQueryDragIcon();
    // The dialog's standard commands: OK (Enter outside a push button) reads and checks the
    // fields and ends the dialog only if they are accepted; Cancel (Escape, the close box)
    // ends it at once.
    void OnOK();
    void OnCancel();
    void paintEvent(QPaintEvent* pEvent) override;
    // A file dragged from the desktop onto the window (the delay fields included) is
    // opened as Open Hex File would open it; text dropped on a field stays the field's.
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    // Serial programming link.
    int SendInstructionFormat(BYTE* pOut, BYTE* pIn);
    int ProgramEnable();
    void InitialReset();
    void EndProgram();
    void Clock();
    void ClockDelay();
    void SetClock();
    void ClearClock();
    void SetReset();
    void ClearReset();
    void OffLedProgram();

    // Device operations.
    void OnButtonErase();
    int OnButtonBlank();
    void OnButtonProgram();
    int OnButtonVerify();
    void OnButtonAuto();
    void OnButtonLockBit();
    // FALSE, after its box, at the first byte that does not read back as written.
    int WriteFlash();
    void WriteLockBit1();
    void WriteLockBit2();
    // The steps of Auto; each returns FALSE when its run did not get through.
    BOOL EraseChip();
    BOOL ProgramChip();
    // Reset and Programming Enable; FALSE, after telling the user and releasing the chip,
    // when no device answers.
    BOOL BeginProgrammingRun();
    void WriteLockBits(BYTE nSecondByte, const char* pszCaption, const char* pszCaptionOk);
    // One program memory instruction for word nWord; the fourth byte received.
    BYTE ProgramMemoryInstruction(BYTE nOpcode, DWORD nWord, BYTE nData);
    // FALSE, after telling the user, when no hex file is loaded yet.
    BOOL HexFileLoaded();
    // Runs one operation on the chip with the window kept alive and deaf to input meanwhile;
    // Escape or the close box stop it at the next instruction (the chip released) and then
    // end the dialog, as they do outside a run.
    void RunOnChip(const std::function<void()>& operation);
    // The state of an automatic radio button or check box of the template.
    BOOL IsDlgButtonChecked(int nIDButton) const;

    // The window menu's chip entries: the whole flash into a file the user names, and the
    // chip's signature, lock mode and FSTRT fuse in a box.
    void OnReadChipToFile();
    void OnChipInformation();

    // The window menu's Chip Type (ChipTypeMenu.cpp): the submenu, the choice kept in the
    // profile, the part the engine works on, and Detect's reading of the signature before
    // an operation (FALSE when no part was found).
    void AppendChipTypeMenu(platform::ui::SystemMenu& menu);
    void LoadChipType();
    BOOL OnChipTypeCommand(UINT nID);
    BOOL PrepareChipType();
    UINT ChipTypeId() const;
    void UseChipType(const isp::Part& part);
    // The part's name for the title when it is not the AT90S8535; empty otherwise.
    std::string ChipTypeTitle() const;
    // nullptr: Detect from the chip.
    const isp::Part* m_pChipType = &isp::DefaultPart();

    // The window menu's Adapter submenu (AdapterMenu.cpp): the cable the link drives, from
    // the profile or the user's adapters file; the submenu, offered once the user has an
    // adapters file or has chosen a cable; a choice from it (false for a command that is not
    // one of its entries); the cable as Chip Information names it (empty for Tarvik's own).
    void LoadAdapter();
    void AppendAdapterMenu(platform::ui::SystemMenu& menu);
    bool OnAdapterCommand(UINT nID);
    std::string AdapterInformation() const;
    isp::AdapterCatalogue m_Adapters;
    std::string m_strAdapter = isp::kDefaultAdapterName;
    bool m_bOfferAdapters = false;

    // Hex loader.
    void OnButtonOpenHexFile();
    // Loads the file at path into the image, with the bar's captions and the loader's boxes;
    // TRUE when the whole file is in.
    BOOL OpenHexFile(const std::string& path);
    // Before the chip sees the image: a loaded file that changed on disk since (its name now
    // names another file, or its size or modification time differ) is loaded again. FALSE,
    // after the loader's box, when it no longer loads; a file that is gone throws the file
    // error, as Open Hex File does.
    BOOL ReloadIfChanged();
    // Inside the operation's run, after ReloadIfChanged loaded the file again: keeps the
    // bar's "Load Hex File Ok" up for a moment before the operation's captions follow.
    void ShowReloadNotice();
    // OpenHexFile once the events waiting now have been handled, inside the command wrapper.
    void OpenHexFileLater(const std::string& path);
    int DecodeIntelHex();
    int StoreHexRecord(DWORD nAddress, const BYTE* pData, BYTE nCount);
    BYTE HexDigitValue(BYTE c);

    // Settings and port selection.
    int SetLpt();
    void LoadDelays();
    void OnRadioLpt1();
    void OnRadioLpt2();
    void OnRadioLpt3();
    void OnChangeEditBit();
    void OnChangeEditByte();

    QAbstractButton* m_Lpt1 = nullptr;
    QAbstractButton* m_Lpt2 = nullptr;
    QAbstractButton* m_Lpt3 = nullptr;
    CTextProgressCtrl m_Progress;
    CParallelPort m_Port;
    UINT m_nDelayBit;
    UINT m_nDelayByte;
    CLptDlg m_LptDlg;
    std::array<BYTE, kFileBufferSize> m_FileBuffer;
    isp::FlashBytes m_FlashImage;
    DWORD m_nFileLength;
    DWORD m_nLastAddress;
    // A hex file has been loaded into the image: until then Program and Verify have nothing
    // to write or compare.
    BOOL m_bImageLoaded = FALSE;
    QIcon m_hIcon;

    // The engine's view of the window: captions and bar calls go to m_Progress unchanged,
    // messages become boxes owned by the dialog, an operation's port is opened by SetLpt,
    // and during a run the window's events are delivered at every instruction and wait.
    class EngineFrontEnd : public isp::Progress,
                           public isp::Messages,
                           public isp::PortOpener,
                           public isp::RunControl {
    public:
        explicit EngineFrontEnd(CTarvikDlg& dlg) : m_dlg(dlg) {}
        void SetCaption(const std::string& text) override;
        void SetRange(int nLower, int nUpper) override;
        void SetStep(int nStep) override;
        void SetPos(int nPos) override;
        void StepIt() override;
        void Show(const isp::Message& message) override;
        void OpenForRun() override;
        void KeepAlive() override;
        bool StopRequested() const override;

    private:
        CTarvikDlg& m_dlg;
    };

    // The engine, on this dialog's port and delay factors.
    isp::WindowTiming m_Timing{m_nDelayBit, m_nDelayByte};
    isp::SerialLink m_Link{m_Port, m_Timing};
    EngineFrontEnd m_FrontEnd{*this};
    isp::DeviceOperations m_Operations{m_Link, m_FrontEnd, m_FrontEnd, m_FrontEnd};
    // While an operation runs on the chip: the window's input is dropped, and Escape or the
    // close box set m_bStopRequested.
    platform::ui::BusyWindow* m_pBusy = nullptr;
    bool m_bStopRequested = false;

private:
    // Builds the window from template 102, routes its commands and runs OnInitDialog.
    void BuildWindow();
    // The message map: each control notification to its handler, through the command wrapper.
    void RouteCommands();
    // The title for the template's caption, the loaded file and the machine in use.
    void UpdateTitle();
    bool m_bWindowCreated = false;
    std::string m_strCaption;    // the template's caption
    std::string m_strFileName;   // the last file loaded whole, without its folder
    std::string m_strLoadedPath; // and its path as it was opened
    std::optional<platform::FileIdentity> m_LoadedIdentity; // the version of it in the image
    std::string m_strStartFile; // opened once the window is up, if not empty
    bool m_bReloaded = false;   // ReloadIfChanged loaded the file again for this operation
};
