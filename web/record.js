// Recordings of the screen in the page: the Record button starts a recording
// of the canvas's screen and stops it again. The program makes the frames
// as the native programs do (src/platform/screen_recording.cpp) and hands
// them over one by one (src/platform/web/web_gif.cpp); here they are encoded
// as they come with omggif (the npm package, built in ahead of this file),
// and the finished GIF is offered for download in the panel (and sent where
// the address's report= says, as the page's other files).
//
// Built into layrun.js after omggif.js and page.js (--pre-js).
'use strict';

(function() {
  // Room for the largest frame: 640 x 480 pixels of at most one 12-bit code
  // each, the lengths of the sub-blocks and the frame's headers.
  var FRAME_BYTES = 640 * 480 * 2 + 1024;
  // The GIF's start: its header, colour table and loop extension.
  var HEAD_BYTES = 1024;
  var DISPOSAL_KEEP = 1;   // each frame stays under the next

  var recording = null;    // the GIF under way: { name, writer, buffer, parts }
  var button = document.getElementById('record');

  function show(on) {
    button.textContent = on ? 'Stop recording' : 'Record';
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
  }

  // The bytes the writer put into its buffer since position 0.
  function written(r) {
    return r.buffer.slice(0, r.writer.getOutputBufferPosition());
  }

  function offer(name, blob) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.textContent = name;
    var item = document.createElement('li');
    item.appendChild(a);
    var list = document.getElementById('recordings');
    list.appendChild(item);
    list.parentNode.hidden = false;
    if (Module.layrunSend) (Module.layrunPending = Module.layrunPending || []).push(Module.layrunSend(name, blob));
  }

  Module.layrunGifBegin = function(name, w, h, palette) {
    try {
      var head = new Uint8Array(HEAD_BYTES);
      var writer = new GifWriter(head, w, h, { palette: palette, loop: 0 });
      recording = { name: name, writer: writer, buffer: new Uint8Array(FRAME_BYTES), parts: [] };
      recording.parts.push(head.slice(0, writer.getOutputBufferPosition()));
      writer.setOutputBuffer(recording.buffer);
      show(true);
      return true;
    } catch (e) {
      console.log('recording ' + name + ': ' + e);
      recording = null;
      return false;
    }
  };

  Module.layrunGifFrame = function(x, y, w, h, indices, delay, transparent) {
    if (!recording) return false;
    try {
      recording.writer.setOutputBufferPosition(0);
      recording.writer.addFrame(x, y, w, h, indices,
                                { delay: delay, disposal: DISPOSAL_KEEP, transparent: transparent < 0 ? null : transparent });
      recording.parts.push(written(recording));
      return true;
    } catch (e) {
      console.log('recording ' + recording.name + ': ' + e);
      return false;
    }
  };

  Module.layrunGifEnd = function() {
    var r = recording;
    recording = null;
    show(false);
    if (!r) return false;
    r.writer.setOutputBufferPosition(0);
    r.writer.end();
    r.parts.push(written(r));
    offer(r.name, new Blob(r.parts, { type: 'image/gif' }));
    return true;
  };

  Module.layrunGifDrop = function() {
    recording = null;
    show(false);
  };

  // The program starts or stops the recording in its wait, which this wakes.
  button.addEventListener('click', function() {
    Module._layrun_record_toggle();
    if (Module.layrunWake) Module.layrunWake();
  });

  var initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function() {
    if (initialized) initialized();
    button.disabled = false;
  };
  var exited = Module.onExit;
  Module.onExit = function(code) {
    button.disabled = true;
    if (exited) exited(code);
  };
})();
