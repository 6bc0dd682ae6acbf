// Writes the program's icon into an icon theme's folders: DIR/NxN/apps/tripora.png for
// every installed size. Run by the build; `make install` copies the tree into
// share/icons/hicolor.
#include <QDir>
#include <QImage>
#include <cstdio>

#include "app/widgets/AppIcon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tripora-make-icons DIR\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const int size : tripora::kAppIconSizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(folder) ||
            !tripora::appIconImage(size).save(folder + QStringLiteral("/tripora.png"))) {
            std::fprintf(stderr, "tripora-make-icons: cannot write into %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
