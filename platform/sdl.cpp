// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 backend: one window showing the screen at whole-number scales,
// the mouse and keyboard as driver and BIOS input, the speaker as an audio
// stream, the printer as a file or a command.  Without a display the console
// goes to the terminal and graphics cannot start.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/core.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/keymap.h"
#include "platform/platform.h"
#include "platform/scale.h"
#include "platform/instrument_synth.h"
#include "platform/synth.h"

namespace plat {

namespace {

double secondsNow()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

// While one lives, the error output goes nowhere: the display and sound
// libraries tried on the way print their own complaints, and the program
// says in one line what it could not have.
class quietErrors {
public:
    quietErrors() : saved_(dup(STDERR_FILENO)), null_(open("/dev/null", O_WRONLY))
    {
        if (saved_ >= 0 && null_ >= 0)
            dup2(null_, STDERR_FILENO);
    }
    ~quietErrors()
    {
        if (saved_ >= 0 && null_ >= 0)
            dup2(saved_, STDERR_FILENO);
        if (null_ >= 0)
            close(null_);
        if (saved_ >= 0)
            close(saved_);
    }
    quietErrors(const quietErrors&) = delete;
    quietErrors& operator=(const quietErrors&) = delete;

private:
    int saved_, null_;
};

// Whether the console shows anything but blanks.
bool consoleHasText()
{
    const Video& v = video();
    for (int r = 0; r < CON_ROWS; ++r)
        for (int c = 0; c < CON_COLS; ++c)
            if (v.con[r][c] != ' ')
                return true;
    return false;
}

// ---- speaker ----

// The speaker: the tone synthesiser on an audio device, if there is one,
// and beside it the sampled instrument once its sound font is loaded.  The
// instrument's notes start and end at their samples as the callback renders
// them.
struct Speaker {
    SDL_AudioDeviceID dev = 0;
    int rate = 48000;
    ToneSynth synth;
    std::unique_ptr<InstrumentSynth> instrument;

    static void callback(void* self, Uint8* stream, int len)
    {
        Speaker* s = static_cast<Speaker*>(self);
        float* out = reinterpret_cast<float*>(stream);
        const int n = len / int(sizeof(float));
        s->synth.render(out, n, secondsNow());
        // the instrument as loud beside the speaker's tone as in sound files
        // (whose square wave stands at a quarter of full scale)
        if (s->instrument)
            s->instrument->render(out, n, true, float(ToneSynth::volume / 0.25));
    }

    int openInstrument(const char* soundFont, int program)
    {
        if (!dev || !soundFont)
            return 1;
        if (instrument && instrument->open(soundFont, rate) == 0) {
            // already loaded (open does nothing then); FluidSynth's calls
            // may come from any thread, so the samples of the program load
            // here, not in the callback
            instrument->setProgram(program);
            return 0;
        }
        // loaded beside the one that plays, then put in its place
        std::unique_ptr<InstrumentSynth> fresh(new InstrumentSynth);
        if (fresh->open(soundFont, rate) != 0)
            return 1;
        fresh->setProgram(program);
        SDL_LockAudioDevice(dev);
        instrument.swap(fresh);
        SDL_UnlockAudioDevice(dev);
        return 0;
    }

    int playInstrument(int program, const std::vector<NoteMark>& notes)
    {
        if (!dev || !instrument)
            return 1;
        std::vector<NoteEvent> ev = atRate(notes, rate);
        instrument->setProgram(program);   // (loaded by instrumentOpen already)
        SDL_LockAudioDevice(dev);
        instrument->play(std::move(ev));   // no copy while the callback waits
        SDL_UnlockAudioDevice(dev);
        return 0;
    }

    void stopInstrument()
    {
        if (!dev || !instrument)
            return;
        SDL_LockAudioDevice(dev);
        instrument->stop();
        SDL_UnlockAudioDevice(dev);
    }

    bool missing = false;   // there is no sound device: the tones are silent

    void open()
    {
        const char* mute = std::getenv("MELODECK_MUTE");
        if (mute && std::strcmp(mute, "1") == 0)
            return;
        SDL_AudioSpec want, have;
        SDL_zero(want);
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 256;
        want.callback = callback;
        want.userdata = this;
        {
            quietErrors quiet;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
                dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        }
        if (!dev) {
            // silent, the program goes on
            missing = true;
            std::fprintf(stderr, "Melodeck: no sound device (%s); playback is silent\n", SDL_GetError());
            return;
        }
        synth.setFormat(have.freq, have.samples);
        rate = have.freq;
        SDL_PauseAudioDevice(dev, 0);
    }

    void set(unsigned hz)
    {
        if (!dev)
            return;
        double t = secondsNow();
        SDL_LockAudioDevice(dev);
        synth.change(t, hz);
        SDL_UnlockAudioDevice(dev);
    }
};

// ---- terminal keyboard, when there is no window ----

struct Terminal {
    bool raw = false;
    bool eof = false;
    termios saved{};

    static Terminal& get()
    {
        static Terminal* t = new Terminal;
        return *t;
    }

    static void restore()
    {
        Terminal& t = get();
        if (t.raw)
            tcsetattr(STDIN_FILENO, TCSANOW, &t.saved);
        t.raw = false;
    }

    void makeRaw()
    {
        if (raw || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0)
            return;
        termios r = saved;
        r.c_lflag &= ~(ICANON | ECHO);
        r.c_cc[VMIN] = 0;
        r.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &r) == 0) {
            raw = true;
            std::atexit(restore);
            // The program may catch the termination signals itself; it
            // then gives the terminal back before it ends.
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                if (sig == SIGQUIT || !terminationCaught())
                    std::signal(sig, onSignal);
        }
    }

    // Interrupted from the terminal: give it back as it was, then end as
    // the signal would have.
    static void onSignal(int sig)
    {
        Terminal& t = get();
        if (t.raw)
            tcsetattr(STDIN_FILENO, TCSANOW, &t.saved);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }

    // Reads what the terminal has, waiting up to waitMs for the first byte.
    void pump(int waitMs)
    {
        makeRaw();
        if (eof) {
            if (!keyWaiting())
                keyPush(KEY_ENTER);   // input has ended: every wait for a key sees Enter
            return;
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return;
        unsigned char buf[64];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            eof = true;
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            unsigned char c = buf[i];
            if (c == 0x1B && i + 2 < n && buf[i + 1] == '[') {
                unsigned short code = 0;
                switch (buf[i + 2]) {
                case 'A': code = KEY_UP; break;
                case 'B': code = KEY_DOWN; break;
                case 'C': code = KEY_RIGHT; break;
                case 'D': code = KEY_LEFT; break;
                case 'H': code = KEY_HOME; break;
                case 'F': code = KEY_END; break;
                }
                if (code) {
                    keyPush(code);
                    i += 2;
                    continue;
                }
            }
            if (c == '\n' || c == '\r')
                keyPush(KEY_ENTER);
            else if (c == 0x1B)
                keyPush(KEY_ESC);
            else if (c == 0x7F || c == 0x08)
                keyPush(KEY_BACKSPACE);
            else if (c == '\t')
                keyPush(KEY_TAB);
            else if (c >= 1 && c <= 26)
                keyPush((unsigned short)((scanOfChar((unsigned char)('a' + c - 1)) << 8) | c));
            else if (c >= 0x20 && c < 0x7F)
                keyPush(textCode(c));
            else if (c >= 0xC0) {
                // one UTF-8 character
                unsigned u = 0;
                int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
                u = c & (0x3F >> more);
                for (int k = 0; k < more && i + 1 < n; ++k)
                    u = (u << 6) | (buf[++i] & 0x3F);
                int cp = unicodeToCp437(u);
                if (cp >= 0)
                    keyPush(textCode((unsigned char)cp));
            }
        }
    }
};

// ---- the window ----

KeyName keyName(SDL_Keycode k, bool numLock, char& ch)
{
    ch = 0;
    if (!numLock) {
        // the keypad without Num Lock moves, as on a PC
        switch (k) {
        case SDLK_KP_4: return K_LEFT;
        case SDLK_KP_6: return K_RIGHT;
        case SDLK_KP_8: return K_UP;
        case SDLK_KP_2: return K_DOWN;
        case SDLK_KP_7: return K_HOME;
        case SDLK_KP_1: return K_END;
        case SDLK_KP_9: return K_PGUP;
        case SDLK_KP_3: return K_PGDN;
        case SDLK_KP_0: return K_INS;
        case SDLK_KP_PERIOD: return K_DEL;
        default: break;
        }
    }
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return K_ENTER;
    case SDLK_ESCAPE: return K_ESC;
    case SDLK_BACKSPACE: return K_BACKSPACE;
    case SDLK_TAB: return K_TAB;
    case SDLK_LEFT: return K_LEFT;
    case SDLK_RIGHT: return K_RIGHT;
    case SDLK_UP: return K_UP;
    case SDLK_DOWN: return K_DOWN;
    case SDLK_HOME: return K_HOME;
    case SDLK_END: return K_END;
    case SDLK_PAGEUP: return K_PGUP;
    case SDLK_PAGEDOWN: return K_PGDN;
    case SDLK_INSERT: return K_INS;
    case SDLK_DELETE: return K_DEL;
    case SDLK_F11: return K_F11;
    case SDLK_F12: return K_F12;
    default: break;
    }
    if (k >= SDLK_F1 && k <= SDLK_F10)
        return KeyName(K_F1 + (k - SDLK_F1));
    if (k >= 0x20 && k < 0x7F) {
        ch = char(k);
        return K_CHAR;
    }
    return K_NONE;
}

class Sdl : public Backend {
public:
    SDL_Window* win = nullptr;
    SDL_Surface* surf = nullptr;        // the window's own pixels; no renderer, no GL
    bool display = false;
    Scale scale{1, 1};
    double ratio = 1.0;                 // b / a chosen at the start
    SDL_Rect dst{0, 0, SCREEN_W, SCREEN_H};
    int fa = 1, fb = 1;                 // the factors in use
    Uint32 pal[16] = {};                // the colours in the surface's format
    unsigned long shownChanges = ~0ul, shownPointer = ~0ul;
    unsigned long polledChanges = ~0ul;   // the picture's change count at the last poll
    bool forcePresent = true;
    // Polls after events came that do not sleep: the waiting loops read
    // what came within this many polls.
    enum { INPUT_POLLS = 3 };
    int unreadPolls = 0;
    bool startupShown = false;          // the first text or graphics is on the window
    bool speakerTried = false;
    double lastActivity = 0;
    double lastPollEnd = 0;
    bool suppressText = false;
    Speaker speaker;
    PrinterSink printer;
    std::uint8_t pic[SCREEN_H][SCREEN_W];
    std::uint8_t shown[SCREEN_H][SCREEN_W];   // what the window holds now

    static Sdl& get()
    {
        static Sdl* s = new Sdl;
        return *s;
    }

    int start()
    {
        traceStartup("platform start");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");   // where the window's pixels go through a texture
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        int videoFailed;
        {
            quietErrors quiet;
            videoFailed = SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        if (videoFailed != 0) {
            std::fprintf(stderr, "Melodeck: no display (%s)\n", SDL_GetError());
            return 1;
        }
        traceStartup("video initialised");
        // drivers that show nothing count as no display, unless asked for
        const char* drv = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (drv && (!asked || !*asked) &&
            (std::strcmp(drv, "offscreen") == 0 || std::strcmp(drv, "dummy") == 0 ||
             std::strcmp(drv, "evdev") == 0)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            std::fprintf(stderr, "Melodeck: no display\n");
            return 1;
        }
        // X11 takes the picture straight from shared memory; putting it
        // through a GL texture instead costs tens of milliseconds at start
        if (drv && std::strcmp(drv, "x11") == 0)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Rect usable{0, 0, 1024, 768};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            SDL_GetDisplayBounds(0, &usable);
        const char* env = std::getenv("MELODECK_SCALE");
        if (!parseScale(env, scale)) {
            if (env && *env)
                std::fprintf(stderr, "Melodeck: MELODECK_SCALE=%s is not AxB; using the default\n", env);
            scale = startScale(usable.w, usable.h);
        }
        ratio = double(scale.b) / scale.a;
        win = SDL_CreateWindow("Melodeck", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               SCREEN_W * scale.a, SCREEN_H * scale.b, SDL_WINDOW_RESIZABLE);
        traceStartup("window created");
        if (win)
            surf = SDL_GetWindowSurface(win);
        if (!surf) {
            std::fprintf(stderr, "Melodeck: cannot open a window (%s)\n", SDL_GetError());
            if (win)
                SDL_DestroyWindow(win);
            win = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return 1;
        }
        SDL_SetWindowMinimumSize(win, SCREEN_W, SCREEN_H);
        SDL_ShowCursor(SDL_DISABLE);
        SDL_StartTextInput();
        display = true;
        layout();
        // the first poll shows the picture; the speaker opens once it is shown
        return 0;
    }

    void openSpeaker()
    {
        if (speakerTried)
            return;
        speakerTried = true;
        speaker.open();
        traceStartup("speaker opened");
    }

    // Whole-number factors for the window's size, centred.
    void layout()
    {
        surf = SDL_GetWindowSurface(win);
        int w = surf ? surf->w : SCREEN_W, h = surf ? surf->h : SCREEN_H;
        Scale s = bestScale(w, h, ratio);
        fa = s.a;
        fb = s.b;
        dst.w = SCREEN_W * s.a;
        dst.h = SCREEN_H * s.b;
        dst.x = (w - dst.w) / 2;
        dst.y = (h - dst.h) / 2;
        if (surf)
            for (int i = 0; i < 16; ++i)
                pal[i] = SDL_MapRGB(surf->format, Uint8(egaPalette[i] >> 16), Uint8(egaPalette[i] >> 8),
                                    Uint8(egaPalette[i]));
        forcePresent = true;
    }

    // Writes picture row y, scaled, into the surface.
    void putRow(int y)
    {
        int bpp = surf->format->BytesPerPixel;
        int top = dst.y + y * fb;
        if (top < 0 || dst.x < 0 || top + fb > surf->h || dst.x + dst.w > surf->w)
            return;   // the window is smaller than the picture: nothing fits
        Uint8* line = static_cast<Uint8*>(surf->pixels) + std::size_t(top) * surf->pitch + std::size_t(dst.x) * bpp;
        const std::uint8_t* src = pic[y];
        if (bpp == 4) {
            Uint32* d = reinterpret_cast<Uint32*>(line);
            for (int x = 0; x < SCREEN_W; ++x) {
                Uint32 c = pal[src[x] & 15];
                for (int k = 0; k < fa; ++k)
                    *d++ = c;
            }
        } else if (bpp == 2) {
            Uint16* d = reinterpret_cast<Uint16*>(line);
            for (int x = 0; x < SCREEN_W; ++x) {
                Uint16 c = Uint16(pal[src[x] & 15]);
                for (int k = 0; k < fa; ++k)
                    *d++ = c;
            }
        } else {
            Uint8* d = line;
            for (int x = 0; x < SCREEN_W; ++x) {
                Uint32 c = pal[src[x] & 15];
                for (int k = 0; k < fa; ++k)
                    for (int i = 0; i < bpp; ++i)
                        *d++ = Uint8(c >> (SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * i : 8 * (bpp - 1 - i)));
            }
        }
        for (int k = 1; k < fb; ++k)
            std::memcpy(line + std::size_t(k) * surf->pitch, line, std::size_t(dst.w) * bpp);
    }

    // Puts the picture and the pointer on the window: only the rows that
    // differ from what the window holds, unless all of it must be redrawn.
    void present()
    {
        renderShown(pic);
        drawPointer(pic);
        shownChanges = video().changes;
        shownPointer = pointerChanges();
        bool full = forcePresent;
        forcePresent = false;
        int y0 = 0, y1 = SCREEN_H - 1;
        if (!full) {
            while (y0 < SCREEN_H && std::memcmp(pic[y0], shown[y0], SCREEN_W) == 0)
                ++y0;
            if (y0 == SCREEN_H)
                return;   // nothing to show that is not there already
            while (std::memcmp(pic[y1], shown[y1], SCREEN_W) == 0)
                --y1;
        }
        if (!surf)
            return;
        if (SDL_MUSTLOCK(surf) && SDL_LockSurface(surf) != 0)
            return;
        if (full && (dst.x != 0 || dst.y != 0 || dst.w != surf->w || dst.h != surf->h))
            SDL_FillRect(surf, nullptr, pal[0]);   // the margins round the picture
        for (int y = y0; y <= y1; ++y)
            putRow(y);
        if (SDL_MUSTLOCK(surf))
            SDL_UnlockSurface(surf);
        int r;
        if (full) {
            r = SDL_UpdateWindowSurface(win);
        } else {
            SDL_Rect band{dst.x, dst.y + y0 * fb, dst.w, (y1 - y0 + 1) * fb};
            r = SDL_UpdateWindowSurfaceRects(win, &band, 1);
        }
        if (r != 0) {
            layout();   // the surface went with a size change: draw it all again
            return;
        }
        std::memcpy(shown[y0], pic[y0], std::size_t(y1 - y0 + 1) * SCREEN_W);
        traceStartup(video().graphics ? "presented graphics" : "presented console");
        if (video().graphics || consoleHasText()) {
            startupShown = true;
            endStartupTrace();
        }
    }

    void toScreen(int wx, int wy, int& sx, int& sy)
    {
        sx = int(std::floor(double(wx - dst.x) * SCREEN_W / dst.w));
        sy = int(std::floor(double(wy - dst.y) * SCREEN_H / dst.h));
        sx = std::clamp(sx, 0, SCREEN_W - 1);
        sy = std::clamp(sy, 0, SCREEN_H - 1);
    }

    // Input alone is not the program's activity: what the program does
    // about it (drawing, sound, printing) is.
    void handle(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_QUIT:
            requestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                requestQuit();
            else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                layout();
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                forcePresent = true;
            break;
        case SDL_MOUSEMOTION: {
            int x, y;
            toScreen(e.motion.x, e.motion.y, x, y);
            mouseMoveScreen(x, y);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int x, y;
            toScreen(e.button.x, e.button.y, x, y);
            mouseMoveScreen(x, y);
            int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (b >= 0)
                mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_KEYDOWN: {
            char ch;
            Uint16 m = e.key.keysym.mod;
            KeyName k = keyName(e.key.keysym.sym, (m & KMOD_NUM) != 0, ch);
            // AltGr (reported as the mode key) types characters: not Alt
            bool alt = (m & KMOD_ALT) && !(m & KMOD_MODE);
            int mods = ((m & KMOD_SHIFT) ? M_SHIFT : 0) | ((m & KMOD_CTRL) ? M_CTRL : 0) | (alt ? M_ALT : 0);
            unsigned short code = keyCode(k, ch, mods);
            suppressText = code != 0 || (mods & (M_CTRL | M_ALT));
            if (code)
                keyPush(code);
            break;
        }
        case SDL_TEXTINPUT: {
            if (suppressText)
                break;
            const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text.text);
            while (*s) {
                unsigned u = *s++;
                int more = u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : u >= 0xC0 ? 1 : 0;
                if (more)
                    u &= 0x3Fu >> more;
                for (int k = 0; k < more && *s; ++k)
                    u = (u << 6) | (*s++ & 0x3F);
                int c = unicodeToCp437(u);
                if (c >= 0)
                    keyPush(textCode((unsigned char)c));
            }
            break;
        }
        default:
            break;
        }
    }

    bool changed() const
    {
        return forcePresent || shownChanges != video().changes || shownPointer != pointerChanges();
    }

    // Pumps the window; waits up to waitMs for the first event.  Returns
    // whether any event came.
    bool pump(int waitMs)
    {
        SDL_Event e;
        bool got = false;
        while (SDL_PollEvent(&e)) {
            handle(e);
            got = true;
        }
        if (!got && waitMs > 0 && SDL_WaitEventTimeout(&e, waitMs)) {
            handle(e);
            got = true;
            while (SDL_PollEvent(&e))
                handle(e);
        }
        return got;
    }

    void poll() override
    {
        serveSignals();
        serveWaiting();
        if (!display) {
            double idle = secondsNow() - lastActivity;
            Terminal::get().pump(idle > 0.02 ? 5 : 0);
            return;
        }
        double now = secondsNow();
        if (video().changes != polledChanges) {
            polledChanges = video().changes;   // the program drew since the last poll
            lastActivity = now;
        }
        // The program polls when what it has drawn is to be seen: the
        // picture goes to the window at once, before any wait.
        if (changed())
            present();
        // A program that comes back at once is waiting for input: let it
        // sleep until an event comes, longer the longer nothing happens.  One
        // that works between its polls (printing, say) is never held up, and
        // neither is one that has not yet had the chance to see the input
        // that came in a recent poll (a press that came while it asked for
        // a key, say, and that it reads a poll or two later: a waiting loop
        // asks for keys, releases, presses and the pointer's place in turn).
        bool spinning = now - lastPollEnd < 0.002;
        int wait = 0;
        double idle = now - lastActivity;
        if (spinning && idle > 0.001 && !unreadPolls)
            wait = idle > 2.0 ? 100 : idle > 0.5 ? 20 : 10;
        if (unreadPolls)
            --unreadPolls;
        if (pump(wait))
            unreadPolls = INPUT_POLLS;
        if (changed())
            present();   // the pointer moved, or the window wants drawing again
        if (startupShown && !speakerTried)
            openSpeaker();
        lastPollEnd = secondsNow();
    }

    void delay(unsigned ms) override
    {
        double end = secondsNow() + ms / 1000.0;
        for (;;) {
            if (display && changed())
                present();   // the program waits: what it drew is finished
            double left = end - secondsNow();
            if (left <= 0)
                break;
            if (display) {
                if (left > 0.002) {
                    pump(std::min(5, int(left * 1000) - 1));
                    continue;
                }
            } else if (left > 0.002) {
                SDL_Delay(std::min(5u, unsigned(left * 1000) - 1));
                continue;
            }
            SDL_Delay(0);
        }
        lastActivity = secondsNow();
    }

    void showNow() override
    {
        if (display && changed())
            present();
    }

    void sound(unsigned hz) override
    {
        openSpeaker();
        speaker.set(hz);
        lastActivity = secondsNow();
    }

    int instrumentOpen(const char* soundFont, int program) override
    {
        openSpeaker();
        return speaker.openInstrument(soundFont, program);
    }
    int instrumentPlay(int program, const std::vector<NoteMark>& notes) override
    {
        openSpeaker();
        lastActivity = secondsNow();
        return speaker.playInstrument(program, notes);
    }
    void instrumentStop() override { speaker.stopInstrument(); }

    int printerPut(int byte) override
    {
        lastActivity = secondsNow();   // a program that prints is busy, not waiting
        return printer.put(byte);
    }
    int printerClose() override { return printer.close(); }
    bool graphicsAvailable() override { return display; }
    bool soundMissing() override
    {
        openSpeaker();
        return speaker.missing;
    }
    bool driverInstalled() override { return true; }
    bool terminalConsole() override { return !display; }
    unsigned long millis() override { return (unsigned long)(secondsNow() * 1000); }
    void restoreTerminal() override { Terminal::restore(); }

    void setTitle(const char* t) override
    {
        if (win)
            SDL_SetWindowTitle(win, t);
    }

    void setIcon(const unsigned char* rgba, int w, int h) override
    {
        if (!win)
            return;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba), w, h, 32, 4 * w,
                                                            SDL_PIXELFORMAT_RGBA32);
        if (!s)
            return;
        SDL_SetWindowIcon(win, s);
        SDL_FreeSurface(s);
    }
};

} // namespace

} // namespace plat

int platform_use_sdl()
{
    plat::Sdl& s = plat::Sdl::get();
    plat::setBackend(&s);
    return s.start();
}
