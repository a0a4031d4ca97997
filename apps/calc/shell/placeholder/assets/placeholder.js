// The placeholder page: shows that the shell's invoke interface answers.
const ipc = window.__MOLVANE_IPC__;

function show(id, text) {
  const el = document.getElementById(id);
  if (el) el.textContent = text;
}

async function start() {
  if (!ipc) {
    show("ping", "the shell's invoke interface is missing");
    return;
  }
  try {
    show("ping", await ipc.invoke("ping"));
  } catch (e) {
    show("ping", "failed: " + String(e));
  }
  try {
    show("dispatch", await ipc.invoke("dispatch", { request: JSON.stringify({ type: "documentState" }) }));
  } catch (e) {
    show("dispatch", "failed: " + String(e));
  }
  show("pdf", window.__MOLVANE_PDF__ === true ? "available" : "not available");
  const label = ipc.metadata.currentWindow.label;
  let seen = 0;
  for (const event of ["molvane://open-document", "molvane://close-requested"]) {
    const handler = ipc.transformCallback(() => {
      seen += 1;
      show("events", seen + " received, last " + event);
    });
    await ipc.invoke("plugin:event|listen", { event, target: { kind: "AnyLabel", label }, handler });
  }
}

start();
