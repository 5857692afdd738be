#include "runtime/data/start_imports.h"

#include "db/rules/impexp/import_definition.h"
#include "runtime/app/start.h"

void RegisterStartImports() {
    XiCvStartHooks hooks = GetStartHooks();
    hooks.registerStartImportExport = [](XiResourceImp& resource, const XiString& name) {
        RegisterStartImportExport(resource, name);
    };
    (void)SetStartHooks(hooks);
}
