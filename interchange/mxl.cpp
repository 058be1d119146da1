// SPDX-License-Identifier: GPL-3.0-or-later
// Compressed MusicXML: a zip holding the mimetype entry first (stored), the
// container that names the score, and the score itself.
#include <cstring>

#include <pugixml.hpp>
#include <zip.h>

#include "interchange/build.h"

namespace {

const char mimetype[] = "application/vnd.recordare.musicxml";
const char container[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container>\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"score.musicxml\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

// Most the container may unpack to: a zip bomb stops here.
const zip_uint64_t maxEntryBytes = 64u << 20;
// Most the score may unpack to, as much as a plain MusicXML file may hold:
// it is read as it unpacks, never held whole.
const zip_uint64_t maxScoreBytes = 256u << 20;

int addEntry(zip_t* z, const char* name, const void* data, size_t n, bool store)
{
    zip_source_t* s = zip_source_buffer(z, data, n, 0);
    if (!s)
        return 1;
    zip_int64_t i = zip_file_add(z, name, s, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
        zip_source_free(s);
        return 1;
    }
    // The mimetype is stored; the rest deflated at the fastest level, which
    // packs a score's repeated markup nearly as well as the best.
    if (zip_set_file_compression(z, (zip_uint64_t)i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 1) < 0)
        return 1;
    return 0;
}

// The entry's bytes, or false when it is missing, damaged or too large.
bool readEntry(zip_t* z, const char* name, std::string& out)
{
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f)
        return false;
    out.clear();
    // Room for what the entry says it holds, within the limit; a false size
    // only costs a reallocation.
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size <= maxEntryBytes)
        out.reserve((size_t)st.size);
    char buf[65536];
    zip_int64_t n;
    bool ok = true;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
        out.append(buf, (size_t)n);
        if (out.size() > maxEntryBytes) {
            ok = false;
            break;
        }
    }
    if (n < 0)
        ok = false;
    zip_fclose(f);
    return ok;
}

} // namespace

int writeMxl(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes)
{
    std::string xml;
    if (writeMusicXml(first, o, xml, notes))
        return 1;
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!src)
        return 1;
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    if (!z) {
        zip_source_free(src);
        return 1;
    }
    zip_source_keep(src);
    int bad = addEntry(z, "mimetype", mimetype, sizeof mimetype - 1, true);
    bad = bad || addEntry(z, "META-INF/container.xml", container, sizeof container - 1, false);
    bad = bad || addEntry(z, "score.musicxml", xml.data(), xml.size(), false);
    if (bad) {
        zip_discard(z);
        zip_source_free(src);
        return 1;
    }
    if (zip_close(z) < 0) {
        zip_discard(z);
        zip_source_free(src);
        return 1;
    }
    int r = 1;
    if (zip_source_open(src) == 0) {
        char buf[65536];
        zip_int64_t n;
        out.clear();
        while ((n = zip_source_read(src, buf, sizeof buf)) > 0)
            out.append(buf, (size_t)n);
        r = n < 0 ? 1 : 0;
        zip_source_close(src);
    }
    zip_source_free(src);
    return r;
}

int readMxl(std::string& bytes, importResultObj& r)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src)
        return 1;
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!z) {
        zip_source_free(src);
        zip_error_fini(&err);
        return 1;
    }
    // The container names the score; without one, the first MusicXML entry
    // outside META-INF is taken.
    std::string path, text;
    if (readEntry(z, "META-INF/container.xml", text)) {
        pugi::xml_document c;
        if (c.load_buffer(text.data(), text.size()))
            path = c.child("container").child("rootfiles").child("rootfile").attribute("full-path").value();
    }
    if (path.empty()) {
        zip_int64_t n = zip_get_num_entries(z, 0);
        for (zip_int64_t i = 0; i < n && path.empty(); i++) {
            const char* name = zip_get_name(z, (zip_uint64_t)i, 0);
            if (!name || !std::strncmp(name, "META-INF/", 9))
                continue;
            size_t l = std::strlen(name);
            if ((l > 9 && !std::strcmp(name + l - 9, ".musicxml")) || (l > 4 && !std::strcmp(name + l - 4, ".xml")))
                path = name;
        }
    }
    int res = 1;
    zip_file_t* f = path.empty() ? nullptr : zip_fopen(z, path.c_str(), 0);
    if (f) {
        zip_uint64_t total = 0;
        res = readMusicXmlStream(
            [&](char* buf, size_t cap) -> long {
                zip_int64_t n = zip_fread(f, buf, cap);
                if (n > 0 && (total += (zip_uint64_t)n) > maxScoreBytes)
                    return -1;
                return (long)n;
            },
            r);
        zip_fclose(f);
    }
    zip_discard(z);     // read only: nothing to write back, everything freed
    zip_error_fini(&err);
    return res;
}
