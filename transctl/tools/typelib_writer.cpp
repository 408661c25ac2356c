// typelib_writer OUTPUT: writes the control's type library description, made from
// the same table as the control's dispatch map.
#include <cstdio>
#include <string>

#include "../src/dispatch_table.h"
#include "com/typeinfo.h"
#include "mfc/afxdisp.h"
#include "transctl/kvedittrans.h"

namespace {

// Fills a type library description in memory, has com::WriteTypeLibText turn it into text and
// writes that to the path given. The member table is expanded with two local macros, so each entry
// becomes one call of Property or Method, and Method has Params pair each type byte with the next
// space-separated name. The exit code is 2 for wrong usage, 1 for a failed write and 0 otherwise.
std::vector<com::TypeLibParam> Params(const char* types, const char* names) {
    std::vector<com::TypeLibParam> params;
    std::string all(names);
    size_t pos = 0;
    for (const char* t = types; *t; ++t) {
        size_t end = all.find(' ', pos);
        com::TypeLibParam p;
        p.vt = static_cast<BYTE>(*t);
        p.name = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // After the last name pos stays at the end of the string, where substr is still valid, so
        // surplus types get empty names.
        pos = end == std::string::npos ? all.size() : end + 1;
        params.push_back(p);
    }
    return params;
}

com::TypeLibMember Property(const char* name, DISPID id, VARTYPE vt) {
    com::TypeLibMember m;
    m.id = id;
    m.name = name;
    m.isProperty = true;
    m.vt = vt;
    return m;
}

com::TypeLibMember Method(const char* name, DISPID id, VARTYPE vt, const char* types, const char* names) {
    com::TypeLibMember m;
    m.id = id;
    m.name = name;
    // The table marks a method without a result as VT_EMPTY; a type library calls that VT_VOID.
    m.vt = vt == VT_EMPTY ? static_cast<VARTYPE>(VT_VOID) : vt;
    m.params = Params(types, names);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: typelib_writer OUTPUT\n");
        return 2;
    }
    com::TypeLibDescription d;
    d.name = KVEDITTRANS_LIBRARY_NAME;
    d.libid = LIBID_KVEDITTRANSLib;
    d.majorVersion = KVEDITTRANS_VERSION_MAJOR;
    d.minorVersion = KVEDITTRANS_VERSION_MINOR;
    d.lcid = KVEDITTRANS_LCID;
    d.libFlags = LIBFLAG_FCONTROL;
    d.help = KVEDITTRANS_LIBRARY_HELP;
    d.helpFile = KVEDITTRANS_LIBRARY_HELPFILE;
    d.imports = {"stdole2.tlb"};

    com::TypeLibDispInterface dispatch;
    dispatch.name = "_DKvEditTrans";
    dispatch.iid = DIID__DKvEditTrans;
    dispatch.hidden = true;
    dispatch.help = KVEDITTRANS_DISPATCH_HELP;
// The accessor arguments are dropped, as the description needs only names, ids and types.
#define PROPERTY(name, id, vt, get, set) dispatch.members.push_back(Property(name, id, vt));
#define METHOD(name, id, vt, member, types, names) dispatch.members.push_back(Method(name, id, vt, types, names));
    KVEDITTRANS_DISPATCH_MEMBERS(PROPERTY, METHOD)
#undef PROPERTY
#undef METHOD

    com::TypeLibDispInterface events;
    events.name = "_DKvEditTransEvents";
    events.iid = DIID__DKvEditTransEvents;
    events.help = KVEDITTRANS_EVENTS_HELP;

    com::TypeLibClass control;
    control.name = "KvEditTrans";
    control.clsid = CLSID_KvEditTrans;
    control.help = KVEDITTRANS_CLASS_HELP;
    control.isControl = true;
    control.interfaces = {{"_DKvEditTrans", true, false}, {"_DKvEditTransEvents", true, true}};

    // The lists take copies, so both interfaces must be complete by now.
    d.dispinterfaces = {dispatch, events};
    d.classes = {control};

    std::string text = com::WriteTypeLibText(d);
    FILE* f = std::fopen(argv[1], "wb");
    // fclose is checked too, because buffered data may fail to reach the disk only then.
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "typelib_writer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
