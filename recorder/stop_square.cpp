/*
 * Shows a modal window that paints itself red and closes when the pen goes down on it.
 * run_stop_square blocks for as long as the window is up, so a caller can record for exactly that
 * time. The position travels through the dialog's init parameter to WM_INITDIALOG.
 */
#include "recorder/stop_square.h"

#include "recorder/dialog_template.h"
#include "recorder/macro_recording.h"

#include "platform/gdi.h"
#include "platform/window.h"

namespace stepcaster {
namespace {

INT_PTR square_procedure(HWND dialog, UINT message, WPARAM, LPARAM init) {
    switch (message) {
    case WM_INITDIALOG: {
        // Dialog units follow the dpi; the square is measured in screen pixels.
        const POINT* at = reinterpret_cast<const POINT*>(init);
        MoveWindow(dialog, at->x, at->y, kStopSquare, kStopSquare, TRUE);
        return FALSE; // nothing in it takes the focus
    }
    // WM_PAINT fills the whole client area, so erasing it first would only add flicker.
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(dialog, &paint);
        RECT client;
        GetClientRect(dialog, &client);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &client, red);
        DeleteObject(red);
        EndPaint(dialog, &paint);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
        EndDialog(dialog, 1);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

bool run_stop_square(int left, int top) {
    const DialogTemplate square(WS_VISIBLE | WS_MAXIMIZEBOX, WS_EX_NOACTIVATE | WS_EX_TOPMOST,
                                RECT{0, 0, kStopSquare, kStopSquare}, u"");
    POINT at{left, top};
    // The call is modal, so the address of the local point stays valid throughout; only a pen-down
    // gives 1.
    return DialogBoxIndirectParamW(nullptr, square.get(), nullptr, &square_procedure,
                                   reinterpret_cast<LPARAM>(&at)) == 1;
}

} // namespace stepcaster
