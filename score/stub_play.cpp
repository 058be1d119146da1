// Playback stand-ins, used until playback is part of the build.
#include "score/musiclss.h"

void restObj::play() {}
void noteObj::play() {}
void timeChangeObj::play() {}
void keyChangeObj::play() {}
void accidentalObj::play() {}
void barLineObj::play() {}
void tieObj::play() {}
