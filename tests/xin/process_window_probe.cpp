// Two roles for the window control of another program:
//   process_window_probe window       shows a plain window titled
//                                      "PW-Other" until it is closed
//   process_window_probe control P A  XinProcessWindowControl (P, A); prints
//                                      its answer
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xin/system_services.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "window") == 0) {
        QApplication app(argc, argv);
        QWidget window;
        window.setWindowTitle("PW-Other");
        window.resize(200, 120);
        window.show();
        return app.exec();
    }
    if (argc == 4 && std::strcmp(argv[1], "control") == 0) {
        const auto pid = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
        std::printf("%d\n", XinProcessWindowControl(pid, std::atoi(argv[3])));
        return 0;
    }
    std::fprintf(stderr, "usage: process_window_probe window | control PID ACTION\n");
    return 2;
}
