// SPDX-License-Identifier: GPL-3.0-or-later
// mzk print and mzk render: the printed tune without the editor.
//
//   mzk print IN.MZK OUT [--title TEXT]   OUT.prn gets the printer's bytes,
//                                         OUT.pdf and OUT.png the pages
//   mzk render IN.prn OUT                 captured printer bytes as pages
//   mzk engrave IN.MZK OUT                the engraved score, OUT.pdf, .svg or .png
#include "tools/mzk_paper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "toolkit/icons.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "engrave/engrave_file.h"
#include "print/print_tune.h"
#include "print/page_out.h"
#include "staff/staff_view.h"
#include "tools/mzk_call.h"
#include "tunefile/regular_file.h"
#include "tunefile/tune_file.h"

namespace {

bool hasExtension(const char* name, const char* ext)
{
    std::size_t n = std::strlen(name), e = std::strlen(ext);
    return n > e && !strcasecmp(name + n - e, ext);
}

void noInput() {}

} // namespace

int mzkPrint(const mzkCall& call)
{
    std::string title = call.title;
    const char* in = call.in;
    const char* out = call.out;
    if (!hasExtension(out, ".prn") && !isPageFile(out)) {
        std::fputs("mzk: the output's name must end in .prn, .pdf or .png\n", stderr);
        return 2;
    }
    if (title.size() > 40)   // the editor's title box holds 40 characters
        title.resize(40);

    musicItem* first = loadMelody(in);
    if (!first) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }

    // The editor's drawing surface, without a window or input.
    platform_use_headless();
    headless::install();
    headless::setExhaustedHandler(noInput);
    int d = EGA64, m = EGA64HI;
    initgraph(&d, &m, "");
    registerbgifont(sansserif_font);
    registerbgifont(small_font);
    load_graphics();

    staff.setMelody(first);
    first->remapBars();
    // mzk print gives the printer's dots, also in a PDF or PNG (mzk
    // engrave gives the engraved score)
    setenv("MELODECK_PRINT_STYLE", "dots", 1);
    int r = print_tune(title.c_str(), out);
    staff.setMelody(nullptr);
    if (r != 0) {
        std::fputs("Unable to print.\n", stderr);
        return 1;
    }
    if (*print_limit())
        std::fprintf(stderr, "%s\n", print_limit());
    return 0;
}

int mzkRender(const mzkCall& call)
{
    const char* in = call.in;
    const char* out = call.out;
    if (!isPageFile(out)) {
        std::fputs("mzk: the output's name must end in .pdf or .png\n", stderr);
        return 2;
    }
    // Only a regular file: a pipe or a device could keep mzk waiting.  It
    // is read as it is rendered, whatever its length.
    int fd = openRegularFile(in);
    if (fd < 0) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    std::string said, warnings;
    int r = printPagesFrom(out, fd, said, warnings);
    close(fd);
    if (r < 0) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    std::fputs(warnings.c_str(), stderr);
    if (r != 0) {
        std::fputs("Unable to save file.\n", stderr);
        return 1;
    }
    return 0;
}

int mzkEngrave(const mzkCall& call)
{
    if (!isEngraveFile(call.out)) {
        std::fputs("mzk: the output's name must end in .pdf, .svg or .png\n", stderr);
        return 2;
    }
    musicItem* first = loadMelody(call.in);
    if (!first) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    engraveOptsObj opts;
    engravePaper(opts);
    if (!call.paper.empty()) {
        paperObj p = paperSize(call.paper == "letter" ? PAPER_LETTER : PAPER_A4);
        opts.widthPt = p.widthPt;
        opts.heightPt = p.heightPt;
    }
    opts.title = call.title;
    opts.bassClef = call.bassClef;
    opts.tempo = call.tempo ? call.tempo : 180;
    std::string said;
    int r = engraveFile(first, call.out, opts, call.dpi ? call.dpi : 300, said);
    delete first;
    if (r == 2) {
        std::fputs("The music font is not installed.\n", stderr);
        return 1;
    }
    if (r != 0) {
        std::fputs("Unable to save file.\n", stderr);
        return 1;
    }
    return 0;
}
