/*
 * Builds, from a round number alone, the settings, the playlist and the unplayable files that a
 * round writes, so that any two callers rebuild identical contents without exchanging them. Even
 * and odd rounds take different branches for most values. The round number is also mixed into
 * numbers and paths, so two rounds of the same parity still differ. Paths inside the user's tree
 * come from the Layout; the others are fixed strings.
 */
#include "CrashWriteRounds.h"

#include <array>

namespace horalux::test::crashwrite {

namespace {

// Names as they turn up in a Japanese music folder: kanji, kana, half-width
// katakana, full-width letters and spaces, and one character outside the
// basic plane (four bytes in UTF-8).
constexpr std::array kArtists = {
    "椎名林檎", "宇多田ヒカル", "スピッツ", "ｻｻﾞﾝｵｰﾙｽﾀｰｽﾞ", "Ｙｅｌｌｏｗ　Ｍａｇｉｃ　Ｏｒｃｈｅｓｔｒａ",
    "𠮷田拓郎", "きゃりーぱみゅぱみゅ", "坂本龍一", "Perfume", "中島みゆき",
};
constexpr std::array kAlbums = {
    "無罪モラトリアム", "First Love", "ハチミツ", "海のYeah!!", "ソリッド・ステイト・サヴァイヴァー",
    "今はまだ人生を語らず", "もしもし原宿", "音楽図鑑",
};
constexpr std::array kTracks = {
    "丸の内サディスティック", "Automatic", "ロビンソン", "いとしのエリー", "ライディーン",
    "落陽", "つけまつける", "ｴﾚｸﾄﾛﾆｯｸ・ｶﾌｪ", "ポリリズム", "時代",
};
// Mixed case on purpose: entries cycle through all four extensions by index, so ".mp3" and ".MP3"
// both occur.
constexpr std::array kExtensions = {".mp3", ".wma", ".wav", ".MP3"};

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Zero-padded to two digits: 7 gives "07", while 123 stays "123" because nothing is truncated.
QString two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// Fills the record with a pattern taken from gen, then overwrites the first four bytes with bias
// as a 32-bit little-endian value.
QByteArray cityRecord(int gen, int bias)
{
    QByteArray r(ClockSettings::CityRecordSize, '\0');
    for (int i = 0; i < r.size(); ++i)
        r[i] = char((gen * 31 + i * 7) & 0xFF);
    // bias in minutes, little-endian, as the record keeps it
    r[0] = char(bias & 0xFF);
    r[1] = char((bias >> 8) & 0xFF);
    // The upper two bytes only sign-extend, which is enough for biases that fit in 16 bits, as
    // here: -540 is 0xFFFFFDE4, stored as E4 FD FF FF.
    r[2] = r[3] = char(bias < 0 ? 0xFF : 0);
    return r;
}

} // namespace

ClockSettings settingsFor(int gen, const Layout &layout)
{
    const bool even = gen % 2 == 0;
    ClockSettings s;
    s.alarmSw = even;
    s.timeSignal = !even;
    s.beepSw = gen % 3 == 0;
    s.hour = gen % 24;
    s.min = (gen * 7) % 60;
    // Keeps the position within 100..1599 by 20..719.
    s.anaxy = ClockSettings::packPosition(100 + gen % 1500, 20 + gen % 700);
    s.analve = 30 + gen % 226;
    s.anacolorNo = gen % 7;
    s.hidestop = gen % 11;
    s.layered = !even;
    s.wndsll = even;
    s.soundpath = layout.programDir() + u("Sound/時計.wav");
    s.almpath = even ? u("/home/haru/音楽/目覚まし/ｼﾞﾘﾘﾘ第%1号.wav").arg(gen)
                     : u("/media/haru/ＵＳＢメモリ/アラーム/朝の𠮷報 %1.mp3").arg(gen);
    s.topwnd = even;
    s.day = !even;
    s.lang = gen % 5 == 0;
    // Odd rounds carry line breaks, so the value goes out as wrapped hex(1) lines.
    s.scdmsg = even ? u("第%1回 定例会議（第２会議室）").arg(gen)
                    : u("第%1回 打ち合わせ\r\n資料：「来期の予定」\r\n持ち物：𠮷野家の弁当、筆記用具\r\n"
                        "場所：本社ビル　１５階　大会議室（エレベーター横）").arg(gen);
    s.playdir = layout.playDir();
    s.keyhot = gen % 4;
    s.jhotype = gen % 8;
    // A multiple of 60, below 32400.
    s.timemax = (gen * 60) % 32400;
    s.playlistdir = even ? u("/home/haru/音楽/プレイリスト/") : u("/media/haru/ＵＳＢメモリ/");
    s.playpath = layout.playlistFile();
    s.slutim = gen % 601;
    s.titlebar = even ? (ClockSettings::TitleShowInfo | ClockSettings::TitleWorldTimes | ClockSettings::TitleAlarm)
                      : ClockSettings::TitleEraDate;
    s.szmg = !even;
    // Cycles through FontSizes by round number.
    s.tFontsize = ClockSettings::FontSizes[size_t(gen) % ClockSettings::FontSizes.size()];
    s.zone1 = even ? u("Tokyo Standard Time") : u("Pacific Standard Time");
    s.zone2 = even ? u("GMT Standard Time") : u("E. Australia Standard Time");
    s.tzi1 = cityRecord(gen, even ? -540 : 480);
    s.tzi2 = cityRecord(gen + 1, even ? 0 : -600);
    return s;
}

QStringList playlistFor(int gen)
{
    QStringList list;
    const bool even = gen % 2 == 0;
    const QString base = even ? u("/home/haru/音楽/") : u("/media/haru/ＵＳＢメモリ/ミュージック/");
    // The round's number in the first entry: two rounds of the same parity differ too.
    list << base + u("今週のおすすめ/第%1週 ﾗﾝｷﾝｸﾞ.mp3").arg(gen);
    // The count includes the first entry, so the list holds 320 paths in even rounds and 190 in
    // odd ones.
    const int count = even ? 320 : 190;
    for (int i = 0; list.size() < count; ++i) {
        // Odd rounds start three artists later and use another track offset. For example, i = 0 in
        // an even round picks artist 0, album 0, track 1, number "00" and ".mp3".
        const int artist = (i + (even ? 0 : 3)) % int(kArtists.size());
        const int album = (i / 3 + artist) % int(kAlbums.size());
        const int track = (i * 7 + (even ? 1 : 4)) % int(kTracks.size());
        list << base + u(kArtists[artist]) + QLatin1Char('/') + u(kAlbums[album]) + QLatin1Char('/') + two(i % 100) +
                    QLatin1Char(' ') + u(kTracks[track]) + QLatin1String(kExtensions[i % kExtensions.size()]);
    }
    return list;
}

QStringList unplayableFoundIn(int gen)
{
    QStringList list;
    for (int i = 0; i < 3; ++i)
        list << u("/home/haru/音楽/壊れたファイル/第%1回/%2 %3.wma").arg(gen).arg(two(i)).arg(u(kTracks[(gen + i) % kTracks.size()]));
    return list;
}

} // namespace horalux::test::crashwrite
