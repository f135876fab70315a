#include "NumberEdit.h"

#include <QEvent>
#include <QValidator>

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

qsizetype nonDigits(const QString &s)
{
    qsizetype n = 0;
    for (QChar c : s)
        n += !isDigit(c);
    return n;
}

// Refuses an edit that brings in a character other than 0–9, by typing or
// pasting. Text the program set is not checked: what it holds may stay, and
// digits may still be typed next to it. The edit already holds the new text
// while it is validated, so the last accepted text is kept here.
class DigitsOnly : public QValidator {
public:
    explicit DigitsOnly(QLineEdit *edit) : QValidator(edit), m_accepted(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_accepted = text; });
    }

    State validate(QString &input, int &) const override
    {
        return nonDigits(input) > nonDigits(m_accepted) ? Invalid : Acceptable;
    }

private:
    QString m_accepted;
};

} // namespace

TNumberEdit::TNumberEdit(QWidget *owner) : QLineEdit(owner) { RecreateWnd(); }

unsigned TNumberEdit::CreateParams() const
{
    unsigned style = unsigned(m_alignment);
    if (m_numberOnly)
        style |= ES_NUMBER;
    return style;
}

void TNumberEdit::RecreateWnd()
{
    m_style = CreateParams();
    switch (m_style & 0x3) {
    case ES_CENTER: setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
    case ES_RIGHT: setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    default: setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    }
    if (m_style & ES_NUMBER) {
        if (!validator())
            setValidator(new DigitsOnly(this));
    } else if (const QValidator *v = validator()) {
        setValidator(nullptr);
        delete v;
    }
}

void TNumberEdit::SetAlignment(ALIGNMENT value)
{
    m_alignment = value;
    RecreateWnd();
}

void TNumberEdit::SetNumberOnly(bool value)
{
    m_numberOnly = value;
    RecreateWnd();
}

void TNumberEdit::SetAlign(TAlign value)
{
    m_align = value;
    QObject *parent = parentWidget();
    if (parent != m_watchedParent) {
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        m_watchedParent = parent;
        if (parent)
            parent->installEventFilter(this);
    }
    applyAlign();
}

bool TNumberEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        applyAlign();
    return QLineEdit::eventFilter(watched, event);
}

void TNumberEdit::applyAlign()
{
    const QWidget *parent = parentWidget();
    if (!parent || m_align == alNone)
        return;
    const int pw = parent->width(), ph = parent->height();
    const int w = width(), h = height();
    switch (m_align) {
    case alTop: setGeometry(0, 0, pw, h); break;
    case alBottom: setGeometry(0, ph - h, pw, h); break;
    case alLeft: setGeometry(0, 0, w, ph); break;
    case alRight: setGeometry(pw - w, 0, w, ph); break;
    case alClient: setGeometry(0, 0, pw, ph); break;
    case alNone: break;
    }
}
