// Drawing stand-ins, used until the staff's drawing code is part of the build.
#include "score/musiclss.h"

void restObj::show(unsigned& x) { show(x, nullptr); }
void restObj::show(unsigned& x, sCapture*) { x += 0; }
void noteObj::show(unsigned& x) { show(x, nullptr); }
void noteObj::show(unsigned& x, sCapture*) { x += 0; }
void timeChangeObj::show(unsigned& x) { x += 0; }
void keyChangeObj::show(unsigned& x) { x += 0; }
void accidentalObj::show(unsigned& x) { x += 0; }
void barLineObj::show(unsigned& x) { x += 0; }
void barLineObj::drawLine(unsigned) {}
void tieObj::show(unsigned& x) { x += 0; }
