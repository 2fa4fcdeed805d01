// Feeds arbitrary bytes to the configuration-string parser as the unit would send them, then runs
// every query, the routing search, the writer and the editing calls over whatever model results.
//
// Checked: parse errors are OV4Exceptions with the fixed prefix and a closing line feed; a model whose
// names the text form can carry (no empty names or texts, no object named "EMPTY") is written in a
// form that parses back to the same written text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/OV4Exception.h"
#include "formats/config/KovWizardGuiHelper.h"

namespace {

bool parses(KovWizardGuiHelper& model, std::string const& text) {
    try {
        model.setConfigString(text);
        return true;
    } catch (OV4::OV4Exception const& e) {
        static const std::string prefix = "Error parsing config : ";
        std::string message = e.what();
        if (message.compare(0, prefix.size(), prefix) != 0) std::abort();
        // what() is a C string: a NUL inside the quoted token cuts the text short.
        if (message.back() != '\n' && text.find('\0') == std::string::npos) std::abort();
        return false;
    }
}

bool writable(KovWizardGuiHelper const& model) {
    for (RowConfig const& path : model.getRows()) {
        for (ConfigObject const& entry : path) {
            if (entry.classId == 0) continue;
            if (entry.instanceName.empty() || entry.instanceName == "EMPTY") return false;
            for (auto const& [name, text] : entry.svValues) {
                if (name.empty() || text.empty()) return false;
            }
        }
    }
    return true;
}

void exerciseQueries(KovWizardGuiHelper& model) {
    auto const& rows = model.getRows();
    for (unsigned r = 0; r <= rows.size(); ++r) {
        unsigned columns = r < rows.size() ? static_cast<unsigned>(rows[r].size()) : 0;
        for (unsigned c = 0; c <= columns; ++c) {
            OV4::KivString className, instanceName;
            KovWizardGuiHelper::PropertyMap properties;
            KovWizardGuiHelper::SVValueMap svValues;
            bool inside = model.queryPO(r, c, className, instanceName, properties, svValues);
            if (inside != (r < rows.size() && c < columns)) std::abort();
            if (inside) model.pcFindPoInEarlierRows(&rows[r][c]);
        }
    }
    for (DictEntry const* e = KovWizardGuiHelper::classDictionary; !e->keyword.empty(); ++e) {
        model.pcFindPoFromClassID(static_cast<unsigned short>(e->id), 1);
        model.pcFindPoFromClassID(static_cast<unsigned short>(e->id), 2);
    }
    // Every path asks for its sources until they run dry; each call must end.
    int calls = 0;
    for (int r = 0; r < static_cast<int>(rows.size()) && calls < 4000; ++r) {
        for (int c = 0; c <= static_cast<int>(rows[static_cast<size_t>(r)].size()) && calls < 4000; ++c) {
            for (;;) {
                int row = r, output = 0;
                ++calls;
                ConfigObject* source = model.pcGetNextSourceObject(row, c, output);
                if (!source || output == -1 || calls >= 4000) break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    KovWizardGuiHelper model;
    if (!parses(model, text)) return 0;

    OV4::KivString first;
    model.getConfigString(first);
    if (writable(model)) {
        KovWizardGuiHelper reread;
        if (!parses(reread, first)) std::abort();
        OV4::KivString second;
        reread.getConfigString(second);
        if (second != first) std::abort();
    }

    exerciseQueries(model);

    if (!model.getRows().empty() && !model.getRows()[0].empty()) {
        OV4::KivString name = model.getRows()[0][0].instanceName;
        model.deletePO(name);
        KovWizardGuiHelper::PropertyMap properties{
            {"NumChans", OV4::KivValue(static_cast<unsigned char>(size))}};
        model.addPO("OrbitlineGEQ", name.empty() ? OV4::KivString("Added") : name, size % 101,
                    (size / 7) % 101, &properties);
        OV4::KivString edited;
        model.getConfigString(edited);
    }
    return 0;
}
