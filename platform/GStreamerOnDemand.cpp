// GStreamer, opened on first use. The clock links none of GStreamer's
// libraries: each GStreamer and GObject function that the media stand-ins
// call is defined here with the header's own signature and hands on to the
// real one, looked up in libgstvideo-1.0 and the libraries below it (core,
// base, GObject). So a clock that has not yet sounded holds nothing of
// GStreamer (some 1.5 MB of mapped libraries and their set-up); the first
// sound, alarm or track loads it, and it stays.
//
// Every way into GStreamer starts with gst_init_check (initGStreamer in
// MediaSinks.cpp): without the libraries it fails as a failed initialisation
// does, and nothing below is reached. The speech library and GStreamer's own
// plugins link GStreamer themselves and share the one that is loaded.
//
// A function used and not defined here is a link error, never a silent gap.

#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Library {
    void *handle = nullptr;
    std::string error; // why it could not be opened
};

const Library &library()
{
    static const Library opened = [] {
        Library l;
        l.handle = dlopen(HORALUX_GST_VIDEO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!l.handle)
            l.error = dlerror();
        return l;
    }();
    return opened;
}

// The real function: from the library's own scope, never this program's.
void *symbol(const char *name)
{
    void *handle = library().handle;
    void *fn = handle ? dlsym(handle, name) : nullptr;
    if (!fn) {
        // Only reachable past a successful gst_init_check, i.e. with a GStreamer missing a function.
        std::fprintf(stderr, "Horalux: %s is not in %s\n", name, HORALUX_GST_VIDEO_LIBRARY);
        std::abort();
    }
    return fn;
}

template <typename Fn>
Fn real(const char *name)
{
    return reinterpret_cast<Fn>(symbol(name));
}

} // namespace

// Looked up once per function, on its first call.
#define HORALUX_FORWARD(name, ...)                                                                                     \
    static const auto fn = real<decltype(&::name)>(#name);                                                              \
    return fn(__VA_ARGS__)

extern "C" {

gboolean gst_init_check(int *argc, char **argv[], GError **error)
{
    if (!library().handle) {
        g_set_error_literal(error, g_quark_from_static_string("horalux-gstreamer"), 0, library().error.c_str());
        return FALSE;
    }
    HORALUX_FORWARD(gst_init_check, argc, argv, error);
}

// --- GObject -----------------------------------------------------------------

GTypeInstance *g_type_check_instance_cast(GTypeInstance *instance, GType iface_type)
{
    HORALUX_FORWARD(g_type_check_instance_cast, instance, iface_type);
}

gulong g_signal_connect_data(gpointer instance, const gchar *detailed_signal, GCallback c_handler, gpointer data,
                             GClosureNotify destroy_data, GConnectFlags connect_flags)
{
    HORALUX_FORWARD(g_signal_connect_data, instance, detailed_signal, c_handler, data, destroy_data, connect_flags);
}

// The variadic calls go through their va_list forms, as GObject's own do.
void g_object_set(gpointer object, const gchar *first_property_name, ...)
{
    static const auto setValist = real<decltype(&g_object_set_valist)>("g_object_set_valist");
    va_list args;
    va_start(args, first_property_name);
    setValist(static_cast<GObject *>(object), first_property_name, args);
    va_end(args);
}

void g_object_get(gpointer object, const gchar *first_property_name, ...)
{
    static const auto getValist = real<decltype(&g_object_get_valist)>("g_object_get_valist");
    va_list args;
    va_start(args, first_property_name);
    getValist(static_cast<GObject *>(object), first_property_name, args);
    va_end(args);
}

void g_signal_emit_by_name(gpointer instance, const gchar *detailed_signal, ...)
{
    static const auto parseName = real<decltype(&g_signal_parse_name)>("g_signal_parse_name");
    static const auto emitValist = real<decltype(&g_signal_emit_valist)>("g_signal_emit_valist");
    guint signalId = 0;
    GQuark detail = 0;
    if (!parseName(detailed_signal, G_TYPE_FROM_INSTANCE(instance), &signalId, &detail, TRUE)) {
        g_critical("no signal \"%s\" on this instance", detailed_signal);
        return;
    }
    va_list args;
    va_start(args, detailed_signal);
    emitValist(instance, signalId, detail, args);
    va_end(args);
}

// --- GStreamer core ------------------------------------------------------------

GType gst_object_get_type(void) { HORALUX_FORWARD(gst_object_get_type); }
GType gst_element_get_type(void) { HORALUX_FORWARD(gst_element_get_type); }
GType gst_bin_get_type(void) { HORALUX_FORWARD(gst_bin_get_type); }

gpointer gst_object_ref(gpointer object) { HORALUX_FORWARD(gst_object_ref, object); }
gpointer gst_object_ref_sink(gpointer object) { HORALUX_FORWARD(gst_object_ref_sink, object); }
void gst_object_unref(gpointer object) { HORALUX_FORWARD(gst_object_unref, object); }
void gst_mini_object_unref(GstMiniObject *mini_object) { HORALUX_FORWARD(gst_mini_object_unref, mini_object); }

GstElement *gst_element_factory_make(const gchar *factoryname, const gchar *name)
{
    HORALUX_FORWARD(gst_element_factory_make, factoryname, name);
}

GstElement *gst_pipeline_new(const gchar *name) { HORALUX_FORWARD(gst_pipeline_new, name); }

GstElement *gst_bin_new(const gchar *name) { HORALUX_FORWARD(gst_bin_new, name); }

GstElement *gst_bin_get_by_name(GstBin *bin, const gchar *name) { HORALUX_FORWARD(gst_bin_get_by_name, bin, name); }

gboolean gst_element_add_pad(GstElement *element, GstPad *pad) { HORALUX_FORWARD(gst_element_add_pad, element, pad); }

GstPad *gst_ghost_pad_new(const gchar *name, GstPad *target) { HORALUX_FORWARD(gst_ghost_pad_new, name, target); }

GstElement *gst_parse_bin_from_description(const gchar *bin_description, gboolean ghost_unlinked_pads, GError **err)
{
    HORALUX_FORWARD(gst_parse_bin_from_description, bin_description, ghost_unlinked_pads, err);
}

// Not the program's own: the media tests build their fixtures with it.
GstElement *gst_parse_launch(const gchar *pipeline_description, GError **error)
{
    HORALUX_FORWARD(gst_parse_launch, pipeline_description, error);
}

void gst_bin_add_many(GstBin *bin, GstElement *element_1, ...)
{
    static const auto add = real<decltype(&gst_bin_add)>("gst_bin_add");
    va_list args;
    va_start(args, element_1);
    for (GstElement *element = element_1; element; element = va_arg(args, GstElement *))
        add(bin, element);
    va_end(args);
}

gboolean gst_element_link_many(GstElement *element_1, GstElement *element_2, ...)
{
    static const auto link = real<decltype(&gst_element_link)>("gst_element_link");
    gboolean linked = TRUE;
    va_list args;
    va_start(args, element_2);
    for (GstElement *from = element_1, *to = element_2; to; from = to, to = va_arg(args, GstElement *)) {
        if (!link(from, to)) {
            linked = FALSE;
            break;
        }
    }
    va_end(args);
    return linked;
}

GstStateChangeReturn gst_element_set_state(GstElement *element, GstState state)
{
    HORALUX_FORWARD(gst_element_set_state, element, state);
}

GstStateChangeReturn gst_element_get_state(GstElement *element, GstState *state, GstState *pending,
                                           GstClockTime timeout)
{
    HORALUX_FORWARD(gst_element_get_state, element, state, pending, timeout);
}

GstBus *gst_element_get_bus(GstElement *element) { HORALUX_FORWARD(gst_element_get_bus, element); }

GstPad *gst_element_get_static_pad(GstElement *element, const gchar *name)
{
    HORALUX_FORWARD(gst_element_get_static_pad, element, name);
}

gboolean gst_element_query_position(GstElement *element, GstFormat format, gint64 *cur)
{
    HORALUX_FORWARD(gst_element_query_position, element, format, cur);
}

gboolean gst_element_query_duration(GstElement *element, GstFormat format, gint64 *duration)
{
    HORALUX_FORWARD(gst_element_query_duration, element, format, duration);
}

gboolean gst_element_seek(GstElement *element, gdouble rate, GstFormat format, GstSeekFlags flags,
                          GstSeekType start_type, gint64 start, GstSeekType stop_type, gint64 stop)
{
    HORALUX_FORWARD(gst_element_seek, element, rate, format, flags, start_type, start, stop_type, stop);
}

gboolean gst_pad_is_linked(GstPad *pad) { HORALUX_FORWARD(gst_pad_is_linked, pad); }
GstPadLinkReturn gst_pad_link(GstPad *srcpad, GstPad *sinkpad) { HORALUX_FORWARD(gst_pad_link, srcpad, sinkpad); }
GstCaps *gst_pad_get_current_caps(GstPad *pad) { HORALUX_FORWARD(gst_pad_get_current_caps, pad); }

GstRegistry *gst_registry_get(void) { HORALUX_FORWARD(gst_registry_get); }

GstPluginFeature *gst_registry_lookup_feature(GstRegistry *registry, const char *name)
{
    HORALUX_FORWARD(gst_registry_lookup_feature, registry, name);
}

guint gst_plugin_feature_get_rank(GstPluginFeature *feature) { HORALUX_FORWARD(gst_plugin_feature_get_rank, feature); }

void gst_plugin_feature_set_rank(GstPluginFeature *feature, guint rank)
{
    HORALUX_FORWARD(gst_plugin_feature_set_rank, feature, rank);
}

void gst_bus_set_sync_handler(GstBus *bus, GstBusSyncHandler func, gpointer user_data, GDestroyNotify notify)
{
    HORALUX_FORWARD(gst_bus_set_sync_handler, bus, func, user_data, notify);
}

GstMessage *gst_bus_timed_pop_filtered(GstBus *bus, GstClockTime timeout, GstMessageType types)
{
    HORALUX_FORWARD(gst_bus_timed_pop_filtered, bus, timeout, types);
}

void gst_message_parse_error(GstMessage *message, GError **gerror, gchar **debug)
{
    HORALUX_FORWARD(gst_message_parse_error, message, gerror, debug);
}

GstCaps *gst_caps_new_simple(const char *media_type, const char *fieldname, ...)
{
    static const auto newEmpty = real<decltype(&gst_caps_new_empty)>("gst_caps_new_empty");
    static const auto newStructure = real<decltype(&gst_structure_new_valist)>("gst_structure_new_valist");
    static const auto append = real<decltype(&gst_caps_append_structure)>("gst_caps_append_structure");
    va_list args;
    va_start(args, fieldname);
    GstStructure *structure = newStructure(media_type, fieldname, args);
    va_end(args);
    if (!structure)
        return nullptr;
    GstCaps *caps = newEmpty();
    append(caps, structure);
    return caps;
}

GstStructure *gst_caps_get_structure(const GstCaps *caps, guint index)
{
    HORALUX_FORWARD(gst_caps_get_structure, caps, index);
}

gboolean gst_structure_get_int(const GstStructure *structure, const gchar *fieldname, gint *value)
{
    HORALUX_FORWARD(gst_structure_get_int, structure, fieldname, value);
}

gboolean gst_structure_get_fraction(const GstStructure *structure, const gchar *fieldname, gint *value_numerator,
                                    gint *value_denominator)
{
    HORALUX_FORWARD(gst_structure_get_fraction, structure, fieldname, value_numerator, value_denominator);
}

GstBuffer *gst_sample_get_buffer(GstSample *sample) { HORALUX_FORWARD(gst_sample_get_buffer, sample); }
GstCaps *gst_sample_get_caps(GstSample *sample) { HORALUX_FORWARD(gst_sample_get_caps, sample); }

gchar *gst_filename_to_uri(const gchar *filename, GError **error)
{
    HORALUX_FORWARD(gst_filename_to_uri, filename, error);
}

// --- GStreamer video -------------------------------------------------------------

GType gst_video_overlay_get_type(void) { HORALUX_FORWARD(gst_video_overlay_get_type); }

void gst_video_overlay_set_window_handle(GstVideoOverlay *overlay, guintptr handle)
{
    HORALUX_FORWARD(gst_video_overlay_set_window_handle, overlay, handle);
}

void gst_video_overlay_expose(GstVideoOverlay *overlay) { HORALUX_FORWARD(gst_video_overlay_expose, overlay); }

gboolean gst_is_video_overlay_prepare_window_handle_message(GstMessage *msg)
{
    HORALUX_FORWARD(gst_is_video_overlay_prepare_window_handle_message, msg);
}

gboolean gst_video_info_from_caps(GstVideoInfo *info, const GstCaps *caps)
{
    HORALUX_FORWARD(gst_video_info_from_caps, info, caps);
}

gboolean gst_video_frame_map(GstVideoFrame *frame, const GstVideoInfo *info, GstBuffer *buffer, GstMapFlags flags)
{
    HORALUX_FORWARD(gst_video_frame_map, frame, info, buffer, flags);
}

void gst_video_frame_unmap(GstVideoFrame *frame) { HORALUX_FORWARD(gst_video_frame_unmap, frame); }

GstSample *gst_video_convert_sample(GstSample *sample, const GstCaps *to_caps, GstClockTime timeout, GError **error)
{
    HORALUX_FORWARD(gst_video_convert_sample, sample, to_caps, timeout, error);
}

} // extern "C"
