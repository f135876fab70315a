#include "NameOrder.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastPrintable = 0x7E;
// The collator takes a run of up to this many digits as one number; a
// longer run is left to it.
constexpr qsizetype MaxNumberDigits = 254;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int sign(qsizetype v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

NameOrder::NameOrder(const QLocale &locale) : m_collator(locale)
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);

    // The printable characters in the collator's order; equal ones share a rank.
    std::vector<QString> chars;
    for (char16_t c = FirstPrintable; c <= LastPrintable; ++c)
        chars.emplace_back(QChar(c));
    std::stable_sort(chars.begin(), chars.end(),
                     [this](const QString &a, const QString &b) { return m_collator.compare(a, b) < 0; });
    quint8 rank = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        // A character the collator ignores would break the one-by-one walk.
        if (m_collator.compare(chars[i], QString()) == 0)
            return;
        if (i == 0 || m_collator.compare(chars[i - 1], chars[i]) != 0)
            ++rank;
        m_rank[chars[i].at(0).unicode()] = rank;
    }
    // A number stands where the digits stand: nothing else may sit among them.
    for (char16_t c = FirstPrintable; c <= LastPrintable; ++c) {
        if (!isDigit(c) && m_rank[c] >= m_rank[u'0'] && m_rank[c] <= m_rank[u'9'])
            return;
    }
    // Letters that sort as one ("aa" after "z" in Danish, "ch" after "h" in
    // Czech) show in the order of the two-letter names.
    std::vector<QString> pairs;
    for (char16_t x = u'a'; x <= u'z'; ++x)
        for (char16_t y = u'a'; y <= u'z'; ++y)
            pairs.push_back(QString(QChar(x)) + QChar(y));
    m_quick = true;
    for (size_t i = 1; i < pairs.size(); ++i) {
        if (m_collator.compare(pairs[i - 1], pairs[i]) >= 0 || quickCompare(pairs[i - 1], pairs[i]) >= 0) {
            m_quick = false;
            return;
        }
    }
}

bool NameOrder::isQuick(QStringView name) const
{
    if (!m_quick)
        return false;
    qsizetype digits = 0;
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c < FirstPrintable || c > LastPrintable)
            return false;
        digits = isDigit(c) ? digits + 1 : 0;
        if (digits > MaxNumberDigits)
            return false;
    }
    return true;
}

int NameOrder::quickCompare(QStringView a, QStringView b) const
{
    qsizetype i = 0, j = 0;
    const qsizetype na = a.size(), nb = b.size();
    while (i < na && j < nb) {
        const char16_t ca = a[i].unicode(), cb = b[j].unicode();
        if (isDigit(ca) && isDigit(cb)) {
            // Numbers by value: leading zeros dropped, then the longer is
            // larger, then digit by digit.
            while (i < na && a[i] == u'0')
                ++i;
            while (j < nb && b[j] == u'0')
                ++j;
            qsizetype ea = i, eb = j;
            while (ea < na && isDigit(a[ea].unicode()))
                ++ea;
            while (eb < nb && isDigit(b[eb].unicode()))
                ++eb;
            if (ea - i != eb - j)
                return sign((ea - i) - (eb - j));
            for (; i < ea; ++i, ++j)
                if (a[i] != b[j])
                    return a[i].unicode() < b[j].unicode() ? -1 : 1;
            continue;
        }
        const int ra = m_rank[isDigit(ca) ? u'0' : ca];
        const int rb = m_rank[isDigit(cb) ? u'0' : cb];
        if (ra != rb)
            return ra < rb ? -1 : 1;
        ++i;
        ++j;
    }
    return int(i < na) - int(j < nb);
}

int NameOrder::compare(QStringView a, QStringView b) const
{
    const int c = isQuick(a) && isQuick(b) ? quickCompare(a, b) : m_collator.compare(a, b);
    return c != 0 ? c : a.compare(b, Qt::CaseSensitive);
}

void NameOrder::sort(QStringList &names) const
{
    if (names.size() < 2)
        return;
    auto tieBreak = [](int c, const QString &a, const QString &b) {
        return (c != 0 ? c : QString::compare(a, b, Qt::CaseSensitive)) < 0;
    };
    if (std::all_of(names.cbegin(), names.cend(), [this](const QString &n) { return isQuick(n); })) {
        std::sort(names.begin(), names.end(),
                  [&](const QString &a, const QString &b) { return tieBreak(quickCompare(a, b), a, b); });
        return;
    }
    // One key per name: a folder of thousands is not compared through the
    // locale each time.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(names.size()));
    for (const QString &n : std::as_const(names))
        keys.push_back(m_collator.sortKey(n));
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return tieBreak(keys[size_t(a)].compare(keys[size_t(b)]), names.at(a), names.at(b));
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (qsizetype i : order)
        sorted.append(names.at(i));
    names = std::move(sorted);
}
