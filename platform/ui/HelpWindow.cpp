#include "platform/ui/HelpWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QDialog>
#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace platform::ui {

namespace {

// The width the guide gives a picture, kept in its format once the shown width differs.
constexpr int kGuideWidth = QTextFormat::UserProperty + 1;

// The width a picture has in the guide: its width attribute, or else the picture's own.
qreal GuideWidth(QTextDocument& document, const QTextImageFormat& image) {
    if (image.hasProperty(kGuideWidth))
        return image.doubleProperty(kGuideWidth);
    if (image.hasProperty(QTextFormat::ImageWidth))
        return image.width();
    const QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(image.name()));
    if (picture.canConvert<QImage>())
        return picture.value<QImage>().width();
    if (picture.canConvert<QPixmap>())
        return picture.value<QPixmap>().width();
    return 0;
}

// The width the text of a block of the guide's body has: the text's width less the
// page's margins and the block's own. Nothing for a block inside a table, whose cell decides.
qreal TextRoom(QTextDocument& document, qreal textWidth, const QTextBlock& block) {
    if (textWidth <= 0 || document.frameAt(block.position()) != document.rootFrame())
        return 0;
    const QTextFrameFormat page = document.rootFrame()->frameFormat();
    const QTextBlockFormat format = block.blockFormat();
    return textWidth - page.leftMargin() - page.rightMargin() -
           2 * (page.padding() + page.border()) - format.leftMargin() - format.rightMargin() -
           std::max<qreal>(0, format.textIndent()) - format.indent() * document.indentWidth();
}

} // namespace

UserGuideWindow::UserGuideWindow(const std::string& path)
    : QWidget(nullptr, Qt::Window), m_browser(new QTextBrowser(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("tarvikHelpWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setOpenExternalLinks(true);
    m_browser->setSource(path.empty() ? QUrl(QStringLiteral("qrc:/docs/user-guide.html"))
                                      : QUrl::fromLocalFile(QString::fromStdString(path)));
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Tarvik user guide") : title);
    // The browser lays its text out again whenever the text's width changes: with the
    // window's width, and with the vertical scroll bar coming or going.
    FollowLayout();
    connect(m_browser, &QTextBrowser::sourceChanged, this, &UserGuideWindow::FollowLayout);
    // Closed from the keyboard as other windows are: Escape, Ctrl+W and the desktop's own
    // close keys. Each key once: two shortcuts on one key would both be ambiguous, and
    // neither would close.
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!keys.contains(key))
            keys.append(key);
    }
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    resize(760, 640);
}

void UserGuideWindow::FollowLayout() {
    connect(m_browser->document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &UserGuideWindow::FitPicturesToText, Qt::UniqueConnection);
    FitPicturesToText();
}

void UserGuideWindow::FitPicturesToText() {
    FitPictures(m_browser->document()->textWidth());
}

void UserGuideWindow::FitPictures(qreal textWidth) {
    // A picture's new width can bring or take the vertical scroll bar, which gives the text
    // another width while the pictures are being fitted: they are fitted again to that one.
    // The scroll bar settles at once, the loop's bound is only a guard.
    m_pendingWidth = textWidth;
    if (m_fitting)
        return;
    m_fitting = true;
    for (int round = 0; round < 4 && m_pendingWidth > 0; ++round) {
        const qreal width = m_pendingWidth;
        m_pendingWidth = 0;
        FitPicturesTo(width);
    }
    m_fitting = false;
}

void UserGuideWindow::FitPicturesTo(qreal textWidth) {
    QTextDocument& document = *m_browser->document();
    struct Change {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Change> changes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qreal room = TextRoom(document, textWidth, block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const qreal guideWidth = GuideWidth(document, image);
            if (guideWidth <= 0 || room <= 0)
                continue;
            const qreal width = std::min(guideWidth, room);
            if (image.hasProperty(QTextFormat::ImageWidth) && image.width() == width)
                continue;
            image.setProperty(kGuideWidth, guideWidth);
            image.setWidth(width);
            // Without a height of its own the picture keeps its proportions.
            image.clearProperty(QTextFormat::ImageHeight);
            changes.push_back({fragment.position(), fragment.length(), image});
        }
    }
    for (const Change& change : changes) {
        QTextCursor cursor(&document);
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
}

void UserGuideWindow::ShowAbove(QWidget* modal) {
    if (modal != nullptr && modal != this && modal != parentWidget()) {
        const QRect place = geometry();
        const bool wasVisible = isVisible();
        setParent(modal, Qt::Window);
        if (wasVisible)
            setGeometry(place);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            connect(dialog, &QDialog::finished, this, &UserGuideWindow::BecomeIndependent,
                    Qt::UniqueConnection);
    } else if (modal == nullptr && parentWidget() != nullptr) {
        BecomeIndependent();
    }
    if (!isVisible() && !testAttribute(Qt::WA_Moved)) {
        // The first time: in the middle of the screen, where the program's windows are.
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
}

void UserGuideWindow::BecomeIndependent() {
    if (parentWidget() == nullptr)
        return;
    disconnect(parentWidget(), nullptr, this, nullptr);
    const QRect place = geometry();
    setParent(nullptr, Qt::Window);
    setGeometry(place);
    show();
}

} // namespace platform::ui
