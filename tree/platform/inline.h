// WVTREEN_ALWAYS_INLINE: for the few hot-path functions whose worth lies in
// being inlined into each caller (a fast form, a helper of an edit's
// commit), where the compiler's own estimate would keep one out-of-line
// copy and pay a call for each step of a walk.
#ifndef WVTREEN_PLATFORM_INLINE_H
#define WVTREEN_PLATFORM_INLINE_H

#define WVTREEN_ALWAYS_INLINE [[gnu::always_inline]] inline

#endif
