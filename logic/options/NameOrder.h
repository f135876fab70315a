#pragma once

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <QStringView>

#include <array>

// The order a file manager lists a folder in: the locale's, letter case not
// splitting it, numbers by their value ("2" before "10"). Names the locale
// calls equal ("a" and "A", "01" and "1") go by code point, so the order is
// always the same.
class NameOrder {
public:
    explicit NameOrder(const QLocale &locale);

    // Negative, zero or positive as a comes before, is, or comes after b.
    int compare(QStringView a, QStringView b) const;
    void sort(QStringList &names) const;

private:
    bool isQuick(QStringView name) const;
    int quickCompare(QStringView a, QStringView b) const;

    QCollator m_collator;
    // Names of printable ASCII are most of a music tree; the locale's order
    // of those characters, taken from the collator once, sorts them without
    // asking it for every name. 0: the quick way is off.
    std::array<quint8, 128> m_rank{};
    bool m_quick = false;
};
