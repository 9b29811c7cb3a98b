#pragma once
// The glyphs of buttons and views: the desktop's icon theme's own icon where it has one, else the
// bundled drawing of the same meaning (also on a desktop without a theme of its own). Window thread.
#include <QIcon>

namespace qv {

enum class TGlyph {
    Start, Stop, Pause, Continue,         // the two image lists of the run buttons
    Folder, FolderOpen, Archive, File,    // the backup tree and file list; the target button
    Clock, Info, Error, Done,             // time settings, program information, the summary's icons, Done
    Ok, Cancel, Skip,                     // dialog buttons
    Expand, Collapse, Copy, Save,         // the summary's details
    Check, Preview, Search,               // check backup, preview, the search field
    App
};

QIcon GlyphIcon(TGlyph glyph);

}  // namespace qv
