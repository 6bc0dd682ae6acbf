/* The Today-item interface: how the home screen (tripora-shell) hosts an item library
 * such as libTPToday.so. Plain C, so host and item need not share a compiler or a
 * standard library; interface version 1.
 *
 * The host loads the library with dlopen and looks up the three entry points below.
 * It calls them, and sends the item window's messages, from its one interface thread.
 *
 *   tpTodayInitialize  (the item initialisation, in the role of the handheld's ordinal 240)
 *       Records of another interface version are refused (NULL).
 *       With an enabled item record: creates the item window below parent->window (when
 *       that is not 0, it is also published on the device's window bus, so that the
 *       program and the sync provider can send it messages) and returns it. With a
 *       disabled record: drops everything and returns NULL. A window returned earlier
 *       is destroyed by every further call; the host must forget it.
 *   tpTodayReload      (the reload request, in the role of ordinal 351)
 *   tpTodayWindowProc  (a message to the item window, as the platform delivers them)
 * and, optionally, a fourth:
 *   tpTodayDescribe    what the item drew in its last paint, as UTF-8 text, one drawn
 *                      text or picture a line; returns the full length (the buffer holds
 *                      at most size - 1 bytes of it and a NUL). For tests and tools that
 *                      must see what the screen shows.
 *
 * Messages the host sends to the item window:
 *   TP_TODAY_PAINT        wparam: TpTodayPaintTarget*; draws the whole item into it.
 *   TP_TODAY_ERASEBKGND   returns 1: the item paints its whole area itself.
 *   TP_TODAY_LBUTTONUP    a tap; lparam: x in the low 16 bits, y in the next 16.
 *   TP_TODAY_CLEARCACHE   the host's clear-cache query: the item lets go of what it keeps.
 *   TP_TODAY_QUERYREFRESH lparam: TpTodayListItem*; returns 1 when the item's height
 *                         changed (then in item->height), else 0.
 *   TP_TODAY_RELOAD       (1375) makes the next refresh reload the item's data.
 * Messages the item sends to its parent through parent->sendToParent:
 *   TP_TODAY_GETCOLOR     wparam: TP_TODAY_COLOR_TEXT; returns the text colour 0xAARRGGBB.
 *   TP_TODAY_DRAWWATERMARK lparam: TpTodayWatermark*; the host paints the screen's background
 *                         behind the item; returns 1 when it did.
 */
#ifndef TRIPORA_PLATFORM_TODAY_ITEM_INTERFACE_H
#define TRIPORA_PLATFORM_TODAY_ITEM_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TP_TODAY_INTERFACE_VERSION 1

#define TP_TODAY_PAINT 15u
#define TP_TODAY_ERASEBKGND 20u
#define TP_TODAY_LBUTTONUP 514u
#define TP_TODAY_GETCOLOR 1124u
#define TP_TODAY_DRAWWATERMARK 1125u
#define TP_TODAY_CLEARCACHE 1266u
#define TP_TODAY_QUERYREFRESH 1267u
#define TP_TODAY_RELOAD 1375u

#define TP_TODAY_COLOR_TEXT 0x10000004u

/* Bit 0 of TpTodayListItem.flags: the item has been given a height once. */
#define TP_TODAY_ITEM_SIZED 1u

/* What the host knows of one item. */
typedef struct TpTodayListItem {
    uint32_t version; /* TP_TODAY_INTERFACE_VERSION */
    int32_t enabled;  /* 0: the item is switched off */
    int32_t height;   /* pixels; 0 hides the item */
    uint32_t flags;   /* TP_TODAY_ITEM_SIZED */
} TpTodayListItem;

/* Premultiplied 32-bit ARGB pixels (0xAARRGGBB in native byte order), `stride` bytes a
 * row, the item's whole client area: width x height pixels, `scale` pixels to each of
 * the item's own (a screen drawn at a zoom), so the item's area is width / scale x
 * height / scale. */
typedef struct TpTodayPaintTarget {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t scale; /* 1 or more */
} TpTodayPaintTarget;

/* The background request: the host paints into `target` the part of its background
 * that lies under the item, whose top-left corner on the screen is (x, y). */
typedef struct TpTodayWatermark {
    TpTodayPaintTarget* target;
    int32_t x;
    int32_t y;
} TpTodayWatermark;

/* A window's procedure for the messages that reach it across processes; called on a
 * thread of the host's window system, not on the interface thread. */
typedef int64_t (*TpTodayBusProc)(void* procContext, uint32_t msg, uint64_t wparam, int64_t lparam);

/* The host window an item window goes into, and the host's window services: the host
 * owns the process's window bus, so it publishes the item's window for it. */
typedef struct TpTodayParent {
    uint32_t version;      /* TP_TODAY_INTERFACE_VERSION */
    uint64_t window;       /* window-bus id of the parent; 0: the item is not published */
    const char* deviceDir; /* the device directory (UTF-8) */
    int32_t screenWidth;   /* the width the item window spans */
    int32_t dotsPerInch;   /* pixels per logical inch of the screen */
    void* context;         /* handed back to the functions below */
    /* The item's messages to its parent (may be NULL: white background, black text). */
    int64_t (*sendToParent)(void* context, uint32_t msg, uint64_t wparam, int64_t lparam);
    /* Publishes a window of class `className` below `parent` on the bus; its messages go
     * to proc(procContext, ...), which must stay callable until the library is
     * unloaded. Returns its id, 0 on failure. Needed when `window` is not 0. */
    uint64_t (*createWindow)(void* context, const char* className, uint64_t parent, TpTodayBusProc proc,
                             void* procContext);
    void (*destroyWindow)(void* context, uint64_t window);
} TpTodayParent;

typedef struct TpTodayWindow TpTodayWindow;

typedef TpTodayWindow* (*TpTodayInitializeFn)(TpTodayListItem* item, const TpTodayParent* parent);
typedef void (*TpTodayReloadFn)(void);
typedef int64_t (*TpTodayWindowProcFn)(TpTodayWindow* window, uint32_t msg, uint64_t wparam, int64_t lparam);
typedef uint32_t (*TpTodayDescribeFn)(TpTodayWindow* window, char* buffer, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
