#include "gui/Accelerators.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

// The captions that can carry an accelerator, with their setters.
struct TCaptioned {
    QWidget* Widget;
    QString Text;
};

QList<TCaptioned> Captioned(QWidget& root) {
    QList<TCaptioned> out;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        // Controls of the window's own dialogs have accelerators of their own.
        if (w->window() != root.window()) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (!b->text().isEmpty()) out.push_back({w, b->text()});
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (!g->title().trimmed().isEmpty()) out.push_back({w, g->title()});
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->buddy() != nullptr && l->textFormat() != Qt::RichText && !l->text().isEmpty())
                out.push_back({w, l->text()});
        }
    }
    return out;
}

void SetCaption(QWidget* w, const QString& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
}

// Position of the character to mark: a free letter or digit at the start of a word first, then
// any free one; -1 when none is free.
qsizetype PickPosition(const QString& text, const QSet<QChar>& used, QChar preferred) {
    auto usable = [&](qsizetype i) {
        const QChar c = text.at(i);
        return c.isLetterOrNumber() && !used.contains(c.toLower());
    };
    if (!preferred.isNull()) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i).toLower() == preferred && usable(i)) return i;
    }
    for (qsizetype i = 0; i < text.size(); ++i)
        if (usable(i) && (i == 0 || !text.at(i - 1).isLetterOrNumber())) return i;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (usable(i)) return i;
    return -1;
}

QString Marked(const QString& text, qsizetype pos) {
    QString t = text;
    if (pos >= 0) t.insert(pos, QLatin1Char('&'));
    return t;
}

}  // namespace

QChar AcceleratorOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&')) continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1).toLower();
    }
    return {};
}

void AddAccelerators(QWidget& root) {
    const QList<TCaptioned> items = Captioned(root);
    QSet<QChar> used;
    QList<const TCaptioned*> open;
    for (const TCaptioned& c : items) {
        const QChar a = AcceleratorOf(c.Text);
        if (!a.isNull()) used.insert(a);
        if (!c.Text.contains(QLatin1Char('&'))) open.push_back(&c);
    }
    // Captions with the fewest letters to choose from choose first, so short ones ("Never", "Done")
    // are not left without a letter by long ones that could have taken another.
    auto choices = [](const QString& text) {
        QSet<QChar> letters;
        for (const QChar c : text)
            if (c.isLetterOrNumber()) letters.insert(c.toLower());
        return letters.size();
    };
    std::stable_sort(open.begin(), open.end(),
                     [&](const TCaptioned* a, const TCaptioned* b) { return choices(a->Text) < choices(b->Text); });
    for (const TCaptioned* c : open) {
        const qsizetype pos = PickPosition(c->Text, used, QChar());
        if (pos < 0) continue;
        used.insert(c->Text.at(pos).toLower());
        SetCaption(c->Widget, Marked(c->Text, pos));
    }
}

void SetCaptionWithAccelerator(QWidget& root, QAbstractButton& button, const QString& text) {
    QSet<QChar> used;
    for (const TCaptioned& c : Captioned(root)) {
        if (c.Widget == &button) continue;
        const QChar a = AcceleratorOf(c.Text);
        if (!a.isNull()) used.insert(a);
    }
    if (text.contains(QLatin1Char('&'))) {
        button.setText(text);
        return;
    }
    button.setText(Marked(text, PickPosition(text, used, AcceleratorOf(button.text()))));
}

}  // namespace qv
