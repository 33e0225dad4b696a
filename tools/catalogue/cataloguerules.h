#pragma once

// What a shipped catalogue may hold: the program's genre names, country
// and language codes, and the stock of rows an update may name.

#include <QString>
#include <QStringList>

namespace tonvista::catalogue {

using namespace Qt::StringLiterals;

// The station numbers an update file may name, and the own-station rows.
inline constexpr int LastCatalogueNumber = 8000;
inline constexpr int FirstOwnNumber = 8001;
inline constexpr int LastOwnNumber = 8100;

inline const QStringList &genreNames()
{
    static const QStringList names = {
    u"00s"_s,
    u"50s"_s,
    u"60s"_s,
    u"70s"_s,
    u"80s"_s,
    u"90s"_s,
    u"Acapella"_s,
    u"Acid Punk"_s,
    u"Acoustic"_s,
    u"Album Rock"_s,
    u"Alternative"_s,
    u"Alternative Rock"_s,
    u"Ambient"_s,
    u"Avantgarde"_s,
    u"Ballad"_s,
    u"Bass"_s,
    u"Beat"_s,
    u"Bebob"_s,
    u"Big Band"_s,
    u"Black Metal"_s,
    u"Bluegrass"_s,
    u"Blues"_s,
    u"BritPop"_s,
    u"Cabaret"_s,
    u"Celtic"_s,
    u"Chanson"_s,
    u"Charts"_s,
    u"Chillout"_s,
    u"Chorus"_s,
    u"Christian"_s,
    u"Christian Rock"_s,
    u"Classic Hits"_s,
    u"Classic Rock"_s,
    u"Classical"_s,
    u"Club"_s,
    u"Club-House"_s,
    u"Comedy"_s,
    u"Country"_s,
    u"Cult"_s,
    u"Dance"_s,
    u"Death Metal"_s,
    u"Disco"_s,
    u"Duet"_s,
    u"Electro"_s,
    u"Ethnic"_s,
    u"Eurodance"_s,
    u"Euro-House"_s,
    u"Euro-Techno"_s,
    u"Evergreen"_s,
    u"Film Musik"_s,
    u"Folk"_s,
    u"Folklore"_s,
    u"Folk-Rock"_s,
    u"Funk"_s,
    u"Fussball"_s,
    u"Gospel"_s,
    u"Gothic"_s,
    u"Gothic Rock"_s,
    u"Grunge"_s,
    u"Hard Rock"_s,
    u"Hardcore"_s,
    u"Heavy Metal"_s,
    u"Hip-Hop"_s,
    u"Hits"_s,
    u"Hörspiel"_s,
    u"House"_s,
    u"Humour"_s,
    u"Independent"_s,
    u"Indie"_s,
    u"Indie Rock"_s,
    u"Industrial"_s,
    u"Info"_s,
    u"Instrumental"_s,
    u"Instrumental Pop"_s,
    u"Instrumental Rock"_s,
    u"Italo"_s,
    u"Jazz"_s,
    u"Jazz/Funk"_s,
    u"Jungle"_s,
    u"Kids"_s,
    u"Klassik"_s,
    u"Kultur"_s,
    u"Latin"_s,
    u"Live Music"_s,
    u"Lounge"_s,
    u"Love Songs"_s,
    u"Maxi Versions"_s,
    u"Meditative"_s,
    u"Merengue"_s,
    u"Metal"_s,
    u"Misc"_s,
    u"Musical"_s,
    u"National Folk"_s,
    u"New Age"_s,
    u"New Wave"_s,
    u"News"_s,
    u"Oldies"_s,
    u"Opera"_s,
    u"Other"_s,
    u"Party Music"_s,
    u"Politik"_s,
    u"Polka"_s,
    u"Pop"_s,
    u"Power Ballad"_s,
    u"Progressive Rock"_s,
    u"Psychadelic"_s,
    u"Psychedelic Rock"_s,
    u"Punk"_s,
    u"Punk Rock"_s,
    u"Rap"_s,
    u"Rave"_s,
    u"Reggae"_s,
    u"Retro"_s,
    u"Revival"_s,
    u"Rhythmic Soul"_s,
    u"RnB"_s,
    u"Rock"_s,
    u"Rock and Roll"_s,
    u"Salsa"_s,
    u"Samba"_s,
    u"Satire"_s,
    u"Schlager"_s,
    u"Service"_s,
    u"Slow Jam"_s,
    u"Slow Rock"_s,
    u"Soft Rock"_s,
    u"Soul"_s,
    u"Sound Clip"_s,
    u"Soundtrack"_s,
    u"Sport"_s,
    u"Student"_s,
    u"Swing"_s,
    u"Symphonic Rock"_s,
    u"Synthpop"_s,
    u"Tango"_s,
    u"Techno"_s,
    u"Thrash Metal"_s,
    u"Top 1000"_s,
    u"Top 2000"_s,
    u"Top 40"_s,
    u"Trance"_s,
    u"Urban"_s,
    u"Various"_s,
    u"Vocal"_s,
    u"Volksmusik"_s,
    u"Wissen"_s,
    };
    return names;
}

inline const QStringList &countryCodes()
{
    static const QStringList codes = {u"GER"_s, u"AUT"_s, u"SUI"_s, u"GBR"_s, u"ITA"_s, u"FRA"_s,
                                      u"ESP"_s, u"BEL"_s, u"BUL"_s, u"DEN"_s, u"IRL"_s, u"MKD"_s,
                                      u"NED"_s, u"SVK"_s, u"SLO"_s, u"LUX"_s};
    return codes;
}

inline const QStringList &languageCodes()
{
    static const QStringList codes = {u"ger"_s, u"eng"_s, u"fre"_s, u"spa"_s, u"dut"_s, u"ita"_s,
                                      u"dan"_s, u"gle"_s, u"bul"_s, u"mac"_s, u"slo"_s, u"slv"_s};
    return codes;
}

} // namespace tonvista::catalogue
