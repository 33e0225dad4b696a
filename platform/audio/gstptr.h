/*
 * Deleters that let std::unique_ptr own GStreamer objects, caps and messages. Each calls the
 * matching unref when the pointer is destroyed or reset and skips null, so a GstPtr, GstCapsPtr or
 * GstMessagePtr drops exactly one reference.
 */
#pragma once

// Owning pointers for GLib/GStreamer objects.

#include <gst/gst.h>

#include <memory>

namespace tonvista::audio {

struct GstObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            gst_object_unref(object);
    }
};
template<typename T>
using GstPtr = std::unique_ptr<T, GstObjectUnref>;

struct GstCapsUnref
{
    void operator()(GstCaps *caps) const
    {
        if (caps)
            gst_caps_unref(caps);
    }
};
using GstCapsPtr = std::unique_ptr<GstCaps, GstCapsUnref>;

struct GstMessageUnref
{
    void operator()(GstMessage *message) const
    {
        if (message)
            gst_message_unref(message);
    }
};
using GstMessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;

} // namespace tonvista::audio
