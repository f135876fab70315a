#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// Every persisted setting of the clock, named after its store value, with the
// defaults the clock starts from when the store has no value.
struct ClockSettings {
    // "titlebar" bits
    static constexpr int TitleEraDate = 0x001;
    static constexpr int TitleShowInfo = 0x008;
    static constexpr int TitleNoTitle = 0x010;
    static constexpr int TitleWorldTimes = 0x020;
    static constexpr int TitleAlarm = 0x040;
    static constexpr int TitleElapsed = 0x080;
    static constexpr int TitleTopMost = 0x100;

    // "keyhot" bits
    static constexpr int ReleaseCtrl = 0x1;
    static constexpr int ReleaseAlt = 0x2;

    static constexpr int CityRecordSize = 48;

    bool statup = true;           // Startup shortcut in the user's folder (else all users')
    bool alarmSw = false;         // "alarm sw"
    bool timeSignal = false;      // "time signal"
    bool beepSw = false;          // "beepsw"
    int hour = 0;                 // "hour" 0..23
    int min = 0;                  // "min" 0..59
    int32_t anaxy = 0;            // "anaxy": left << 16 | (top & 0xFFFF)
    int analve = 200;             // "analve" alpha 30..255
    int anacolorNo = 6;           // "anacolor-no" scheme 0..6
    int hidestop = 2;             // "hidestop" 0..10 s
    bool layered = false;         // "layered"
    bool wndsll = false;          // "wndsll"
    QString soundpath;            // "soundpath" (default: SoundDir + 時計.wav, set by the window)
    QString almpath;              // "almpath"
    bool topwnd = false;          // "topwnd"
    bool day = true;              // "day"
    bool lang = false;            // "lang"
    QString scdmsg;               // "scdmsg"
    QString playdir;              // "playdir"
    int keyhot = 0;               // "keyhot" (ReleaseKeys)
    int jhotype = 0;              // "jhotype" 0..7
    int timemax = 0;              // "timemax" 0..32400 s
    QString playlistdir;          // "playlistdir"
    QString playpath;             // "playpath"
    int slutim = 5;               // "slutim" 0..600 s
    int titlebar = 0;             // "titlebar" bits
    bool szmg = false;            // "szmg"
    int tFontsize = 9;            // "t_fontsize"
    QString zone1;                // "zone1"
    QString zone2;                // "zone2"
    QByteArray tzi1 = noCityRecord(); // "tzi1" (48 bytes)
    QByteArray tzi2 = noCityRecord(); // "tzi2"

    // The allowed title-strip font sizes.
    static constexpr std::array<int, 12> FontSizes{9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26};

    static QByteArray noCityRecord()
    {
        QByteArray r(CityRecordSize, '\0');
        r[0] = r[1] = r[2] = r[3] = char(0xFF); // bias -1: no city
        return r;
    }

    static int32_t packPosition(int left, int top) { return int32_t((uint32_t(left) << 16) | (uint32_t(top) & 0xFFFF)); }
    static int positionLeft(int32_t v) { return v >> 16; }
    static int positionTop(int32_t v) { return int16_t(uint32_t(v) & 0xFFFF); }
};
