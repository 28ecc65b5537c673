/*
 * The web glue's functions (wvtreen_web.c): exported from the WebAssembly
 * module for the JavaScript layer, and linked natively into the benchmark
 * that times a screen of rows through the same code. Statuses are the
 * library's own.
 */
#ifndef WVTREEN_WEB_H
#define WVTREEN_WEB_H

#include <stdint.h>

#include "wvtreen.h"
#include "wvtreen_deep.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A view with its own flag bytes and its default (expanded or not). */
typedef struct WvWebView WvWebView;

int32_t wvWebTreeNew(uint32_t rootLevel, ZoTree **out);
int32_t wvWebNodeNew(ZoTree *tree, uint32_t level, uint32_t *out);
int32_t wvWebRestore(const uint8_t *bytes, uint32_t size, ZoTree **out);
void wvWebNodeInfoLayout(uint32_t *out);
int32_t wvWebSave(ZoTree *tree, uint32_t node, uint32_t depth, ZoDeepBuffer *buffer);
void wvWebBufferFree(ZoDeepBuffer *buffer);

int32_t wvWebViewConfigure(WvWebView *view, uint32_t levelMask, uint32_t pagesPerRow);
int32_t wvWebViewNew(uint32_t levelMask, uint32_t pagesPerRow, uint32_t expandedByDefault, WvWebView **out);
void wvWebViewFree(WvWebView *view);
int32_t wvWebViewSetDefault(WvWebView *view, uint32_t expanded);
int32_t wvWebViewFit(WvWebView *view, ZoTree *tree);
int32_t wvWebViewSetExpanded(WvWebView *view, uint32_t node, uint32_t on);
int32_t wvWebViewIsExpanded(const WvWebView *view, uint32_t node);
uint32_t wvWebViewCapacity(const WvWebView *view);
uint32_t wvWebViewLimit(void);

int32_t wvWebViewStep(ZoTree *tree, uint32_t top, WvWebView *view, uint32_t kind, uint32_t node,
                      uint32_t *out);
int32_t wvWebPosFromNode(ZoTree *tree, uint32_t top, WvWebView *view, uint32_t node, uint32_t low,
                         uint32_t high, uint32_t *out);
int32_t wvWebNodeFromPos(ZoTree *tree, uint32_t top, WvWebView *view, uint32_t low, uint32_t high,
                         uint32_t pos, uint32_t *out);
int32_t wvWebGetInfo(ZoTree *tree, WvWebView *view, uint32_t node, ZoTreeNodeInfo *info, uint32_t size);
int32_t wvWebScreen(ZoTree *tree, uint32_t top, WvWebView *view, uint32_t first, uint32_t maxRows,
                    uint32_t *words, uint32_t capacity, uint32_t *used);
int32_t wvWebWalk(ZoTree *tree, uint32_t top, WvWebView *view, uint32_t kind, uint32_t node, uint32_t *out,
                  uint32_t room, uint32_t *filled);

#ifdef __cplusplus
}
#endif

#endif /* WVTREEN_WEB_H */
