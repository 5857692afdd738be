#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/string.h"

// Settings of the Application definition that belong to layers which read
// them when they are made (the data objects' post-change processing, the
// runtime controls' styles, the import runs, the print-to-PDF driver), and
// the task window's definition flags. Written while the definition is read,
// on the GUI thread; process-wide.
struct XiCvApplicationSettings {
    XiHandleArray postChangeProcessing{10}; // the definition nodes (2222), in reading order
    int32_t importMode = 0;                 // 1, 2 or 3 once given (2213)
    bool showNullAsBlank = false;           // 3963
    bool conversionOption = true;           // the negation of 3105's value
    XiString pdfPrinterName;                // 3082
    int32_t radioButtonStyle = 0;           // the default style keyword of radio buttons (3001)
    int32_t secondControlStyle = 0;         // the default style keyword of the second control kind (3016)
    XiString pictureFile;                   // the image the XIN layer shows as its picture (3676)
    bool taskWindowFlags[5] = {};           // window-definition flags A to E of the task interface
};
XiCvApplicationSettings& GetApplicationSettings();
