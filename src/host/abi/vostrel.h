/* libvostrel: the report-collection control behind a plain C interface.
 *
 * A host loads the library, starts it once, creates controls and drives each with command
 * texts; the control talks back through the callbacks the host registers. Every text is UTF-8
 * at this boundary. Texts the library hands out are the caller's: free them with vostrel_free.
 * Sizes of extents are in HIMETRIC units (0.01 mm). All calls come from one thread, the one
 * that started the library.
 */
#ifndef TALLYWEIR_VOSTREL_H
#define TALLYWEIR_VOSTREL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vostrel_control vostrel_control;

typedef struct vostrel_rect {
  int left, top, right, bottom;
} vostrel_rect;

/* A key message of the host's loop (window handle, message number, parameters). */
typedef struct vostrel_key_message {
  uintptr_t window;
  unsigned message;
  uintptr_t wparam;
  intptr_t lparam;
} vostrel_key_message;

/* What the page answers; any member may be NULL. */
typedef struct vostrel_callbacks {
  void* context;
  /* OnDoPageCmd: "run", "cmd", the "pro.*" progress steps. */
  void (*page_command)(void* context, const char* cmd, const char* param);
  /* The page script object's doCommand(cmd, param); answers a malloc'd text or NULL. */
  char* (*page_script_call)(void* context, const char* object, const char* cmd, const char* param);
  /* The page's address as a malloc'd text; NULL when there is no browser. */
  char* (*page_location)(void* context);
  /* A browser bar ("toolbar", "menubar", "statusbar"): set 1 shows, 0 hides, -1 only asks;
     answers 1 shown, 0 hidden, -1 no browser. */
  int (*browser_bar)(void* context, const char* bar, int set);
  /* Closes the page; answers 0 when the host cannot. */
  int (*close_page)(void* context);
  void (*can_resize)(void* context, int* width, int* height, int* resize);
  void (*constrained_resize)(void* context, int* min_width, int* min_height, int* max_width,
                             int* max_height);
  void (*resize)(void* context);
  /* A message box or dialog asks ("MessageBox" or the dialog's name ("Dialog" for one known
     only by a number), its text (a dialog's is the text it shows, else its controls' texts one
     a line, empty when none), caption and flags); answers a button identifier, or 0 for the
     box's default. */
  int (*ask)(void* context, const char* kind, const char* text, const char* caption, unsigned flags);
  /* A file or folder dialog ("OpenFile", "SaveFile", "BrowseFolder") that ask answered with 1
     (OK) asks for its choice: a malloc'd text (several files one a line), or NULL to keep what
     the dialog proposed (proposed: a proposed file name or folder, often empty). */
  char* (*ask_text)(void* context, const char* kind, const char* proposed);
} vostrel_callbacks;

/* Library start: registrations, the property map from "config.cfg". 0 on success; a root
   folder that is not the user's own starts nothing and its message goes to standard error. */
int vostrel_start(void);
/* Library unload: writes the property map back. */
void vostrel_unload(void);
/* Shows windows on the X display ($DISPLAY); 1 when one opened, 0 headless. */
int vostrel_start_desktop(void);
/* Dispatches every waiting window message and returns. */
void vostrel_process_messages(void);
/* Runs the window messages until vostrel_quit is called; answers its code. */
int vostrel_run(void);
void vostrel_quit(int code);

/* A control whose window is a child of parent (0: a frame window of its own). */
vostrel_control* vostrel_create(uintptr_t parent);
void vostrel_destroy(vostrel_control* control);
/* Copies the callbacks (NULL removes them). */
void vostrel_set_callbacks(vostrel_control* control, const vostrel_callbacks* callbacks);

int vostrel_get_enabled(vostrel_control* control);
void vostrel_set_enabled(vostrel_control* control, int enabled);
int vostrel_get_visible(vostrel_control* control);
void vostrel_set_visible(vostrel_control* control, int visible);
void vostrel_test(vostrel_control* control);
void vostrel_do_command(vostrel_control* control, const char* cmd);
char* vostrel_do_command2(vostrel_control* control, const char* cmd);
int vostrel_get_show_coolbar(vostrel_control* control);
void vostrel_set_show_coolbar(vostrel_control* control, int show);
char* vostrel_get_skins(vostrel_control* control);
void vostrel_set_skins(vostrel_control* control, const char* skins);
int vostrel_can_close(vostrel_control* control);
int vostrel_need_submit(vostrel_control* control);
char* vostrel_version(vostrel_control* control);

/* aspect 1 (content) only; answer 0, or 0x8004006B for another aspect. */
int vostrel_get_extent(vostrel_control* control, int aspect, int* width, int* height);
int vostrel_set_extent(vostrel_control* control, int aspect, int width, int height);
/* 0, or 0x80004003 when a rectangle is missing. */
int vostrel_set_object_rects(vostrel_control* control, const vostrel_rect* position,
                             const vostrel_rect* clip);
/* 0 when the control used the key, 1 when the host should handle it. */
int vostrel_translate_accelerator(vostrel_control* control, const vostrel_key_message* message);
/* The start form for a person at the desktop: report server, account and password, a task the
   server lists for that account, then the unit and the period. defaults: "server", "account",
   "userid", "username" and "bbq" as a ";"-separated name=value text (NULL: none). Answers the
   start-up command lines (SetServerUrl, LoginTask, InitPlugIn), or NULL when cancelled. */
char* vostrel_start_form(const char* defaults);
/* The control's window as a PNG picture (headless or desktop); 0 on success. */
int vostrel_save_picture(vostrel_control* control, const char* png_path);

/* A command text as a host may show or log it: the values of "pw" and "password" (a quoted
   value whole, also inside a quoted loginInfo) become "***". */
char* vostrel_hide_passwords(const char* command);

void vostrel_free(char* text);

#ifdef __cplusplus
}
#endif

#endif
