#include "gui/Glyphs.h"

#include <QHash>
#include <QString>

namespace qv {

namespace {

struct TGlyphNames {
    const char* Theme;
    const char* Bundled;
};

TGlyphNames NamesOf(TGlyph glyph) {
    switch (glyph) {
        case TGlyph::Start: return {"media-playback-start", "start"};
        case TGlyph::Stop: return {"media-playback-stop", "stop"};
        case TGlyph::Pause: return {"media-playback-pause", "pause"};
        case TGlyph::Continue: return {"media-playback-start", "continue"};
        case TGlyph::Folder: return {"folder", "folder"};
        case TGlyph::FolderOpen: return {"folder-open", "folder-open"};
        case TGlyph::Archive: return {"package-x-generic", "archive"};
        case TGlyph::File: return {"text-x-generic", "file"};
        case TGlyph::Clock: return {"preferences-system-time", "clock"};
        case TGlyph::Info: return {"dialog-information", "info"};
        case TGlyph::Error: return {"dialog-error", "error"};
        case TGlyph::Done: return {"application-exit", "done"};
        case TGlyph::Ok: return {"dialog-ok", "ok"};
        case TGlyph::Cancel: return {"dialog-cancel", "cancel"};
        case TGlyph::Skip: return {"media-skip-forward", "skip"};
        case TGlyph::Expand: return {"go-down", "expand"};
        case TGlyph::Collapse: return {"go-up", "collapse"};
        case TGlyph::Copy: return {"edit-copy", "copy"};
        case TGlyph::Save: return {"document-save", "save"};
        case TGlyph::Check: return {"emblem-default", "check"};
        case TGlyph::Preview: return {"document-print-preview", "preview"};
        case TGlyph::Search: return {"edit-find", "search"};
        case TGlyph::App: return {"qvrestore", "qvrestore"};
    }
    return {"", "file"};
}

}  // namespace

QIcon GlyphIcon(TGlyph glyph) {
    // Each glyph is looked up once: a theme that lacks a name costs a search of every icon folder.
    static QHash<int, QIcon> cache;
    const auto it = cache.constFind(static_cast<int>(glyph));
    if (it != cache.constEnd()) return it.value();
    const TGlyphNames n = NamesOf(glyph);
    const QIcon bundled(QStringLiteral(":/qv/icons/%1.svg").arg(QLatin1String(n.Bundled)));
    // Only a desktop's own theme has the standard names; "hicolor" is the bare base that every theme
    // falls back to. The program's own icon is the bundled one wherever it is installed.
    const QString theme = QIcon::themeName();
    const bool useTheme = glyph != TGlyph::App && !theme.isEmpty() && theme != QLatin1String("hicolor");
    const QIcon icon = useTheme ? QIcon::fromTheme(QLatin1String(n.Theme), bundled) : bundled;
    cache.insert(static_cast<int>(glyph), icon);
    return icon;
}

}  // namespace qv
