// mzk wav: the melody as a sound file.  Takes the arguments from the
// command's name on; 2 means a usage error.
#ifndef TOOLS_MZK_SOUND_H
#define TOOLS_MZK_SOUND_H

int mzkWav(int argc, char** argv);

#endif
