#include "app/core/HelpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tripora {

namespace {
constexpr char kHelpFileName[] = "Tripora.htm";
constexpr char kContentsAnchor[] = "Main_Contents";

// The help page's place relative to the folder of programs once installed; set by the
// build from the install folders ("../share/tripora" for the usual layout).
#ifndef TRIPORA_HELP_FROM_BINDIR
#define TRIPORA_HELP_FROM_BINDIR "../share/tripora"
#endif

// The folder of the running program, also before the application object exists.
QString programFolder() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!program.isEmpty()) return QFileInfo(program).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QStringList helpCandidates() {
    const QDir programs(programFolder());
    return {programs.filePath(QString::fromLatin1(kHelpFileName)),
            QDir::cleanPath(programs.filePath(QStringLiteral(TRIPORA_HELP_FROM_BINDIR "/") +
                                              QString::fromLatin1(kHelpFileName)))};
}
}  // namespace

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setWindowTitle(QStringLiteral("Tripora Help"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Only the frame's closing ends the program; closing the help only hides it.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 2, 2, 2);
    auto* back = new QPushButton(QStringLiteral("Back"), this);
    auto* contents = new QPushButton(QStringLiteral("Contents"), this);
    back->setFocusPolicy(Qt::NoFocus);
    contents->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(back);
    buttons->addWidget(contents);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_browser = new QTextBrowser(this);
    // Anchors within the page are followed here; the page links nothing else of its own,
    // so whatever leaves it is the desktop's to open.
    m_browser->setOpenExternalLinks(true);
    layout->addWidget(m_browser);
    back->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(contents, &QPushButton::clicked, this, [this] { showPage(contentsUrl()); });
    resize(240, 320);
}

void HelpWindow::showPage(const QUrl& page) {
    if (page.isLocalFile() && QFileInfo(page.toLocalFile()).isReadable()) {
        m_browser->setSource(page);
        // setSource skips the scroll when the page shows already: go to the anchor anyway.
        if (page.hasFragment()) m_browser->scrollToAnchor(page.fragment());
        return;
    }
    QString places;
    for (const QString& place : helpCandidates())
        places += QStringLiteral("<li>%1</li>").arg(place.toHtmlEscaped());
    m_browser->setHtml(
        QStringLiteral("<h3>Tripora Help</h3><p>The help page cannot be found. It was looked for "
                       "at:</p><ul>%1</ul><p>Reinstalling Tripora puts it back.</p>")
            .arg(places));
}

QString HelpWindow::helpFile() {
    for (const QString& place : helpCandidates()) {
        if (QFileInfo(place).isFile()) return place;
    }
    return {};
}

QUrl HelpWindow::contentsUrl() {
    QUrl url = QUrl::fromLocalFile(helpFile());
    url.setFragment(QString::fromLatin1(kContentsAnchor));
    return url;
}

}  // namespace tripora
