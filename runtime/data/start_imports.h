#pragma once

// Installs the start's registration of the imports and exports the
// Application definition names: each resource's definitions become known to
// the import layer under its name, so DatabaseImport and DatabaseExport find
// them without loading the resource again.
void RegisterStartImports();
