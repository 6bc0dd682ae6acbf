// The program's own help window: the shipped help page "Tripora.htm" in a text browser
// that follows the page's anchors, so help works where no web browser is installed.
// It opens at the page's contents (#Main_Contents); links that leave the page open in
// the desktop's browser.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace tripora {

class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    // A window of its own; `owner` only ties its lifetime to the owner's.
    explicit HelpWindow(QWidget* owner = nullptr);

    // Shows `page` at its anchor; a page that cannot be read shows where it was looked for.
    void showPage(const QUrl& page);
    QTextBrowser* browser() const { return m_browser; }

    // Where the help page is: beside the program (as built), else in the program's data
    // folder of an installed program (relative to its folder of programs). Empty when
    // neither holds it. Needs no application object.
    static QString helpFile();
    // The help page at its contents: helpFile()#Main_Contents.
    static QUrl contentsUrl();

private:
    QTextBrowser* m_browser;
};

}  // namespace tripora
