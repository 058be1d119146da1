// SPDX-License-Identifier: GPL-3.0-or-later
// MusicXML and compressed MusicXML where pugixml, libxml2 and libzip are not
// in the build: reading and writing them fails, saying why.
#include <cstdio>
#include <functional>
#include <string>

#include "interchange/build.h"
#include "interchange/formats.h"
#include "web/left_out.h"

int writeMusicXml(musicItem*, const exportOptsObj&, std::string&, std::string&) { return leftOut("MusicXML"); }
int readMusicXml(std::string&, importResultObj&) { return leftOut("MusicXML"); }
int readMusicXmlFile(std::FILE*, importResultObj&) { return leftOut("MusicXML"); }
int readMusicXmlStream(const std::function<long(char*, size_t)>&, importResultObj&) { return leftOut("MusicXML"); }
int writeMxl(musicItem*, const exportOptsObj&, std::string&, std::string&) { return leftOut("Compressed MusicXML"); }
int readMxl(std::string&, importResultObj&) { return leftOut("Compressed MusicXML"); }
