// The Luvento report page: reads the project data file "LuventoReport.xml" placed beside
// this page and shows the project and every installation with its data points.
// Element and attribute names are matched without regard to case, as the editor reads
// them. Every text from the file goes into the page as text, never as markup.
"use strict";

const DATA_FILE = "LuventoReport.xml";

function sameName(a, b) {
  return a.toUpperCase() === b.toUpperCase();
}

function childElements(node, name) {
  return Array.from(node ? node.children : []).filter((e) => sameName(e.nodeName, name));
}

function firstChild(node, name) {
  return childElements(node, name)[0] || null;
}

function attribute(element, name) {
  if (!element) return "";
  for (const a of Array.from(element.attributes)) if (sameName(a.name, name)) return a.value;
  return "";
}

// The ACCESS bit set of a data point (1 read, 2 write) as the words the editor shows.
function rightsText(access) {
  const bits = parseInt(access, 10) || 0;
  const read = (bits & 1) !== 0;
  const write = (bits & 2) !== 0;
  if (read && write) return "Read/Write";
  if (read) return "Read";
  if (write) return "Write";
  return "None";
}

function make(tag, text, className) {
  const element = document.createElement(tag);
  if (text !== undefined) element.textContent = text;
  if (className) element.className = className;
  return element;
}

function table(className, headers, rows) {
  const result = make("table", undefined, className);
  const head = result.createTHead().insertRow();
  for (const h of headers) head.appendChild(make("th", h));
  const body = result.createTBody();
  for (const row of rows) {
    const tr = body.insertRow();
    for (const [cellClass, text] of row) tr.appendChild(make("td", text, cellClass));
  }
  return result;
}

function projectSection(project) {
  const section = make("section", undefined, "project");
  section.appendChild(make("h2", "Project"));
  section.appendChild(
    table("facts", ["Name", "Author", "Description", "Created", "Modified"], [
      [
        ["project-name", attribute(project, "NAME")],
        ["project-author", attribute(project, "AUTHOR")],
        ["project-description", attribute(project, "DESCRIPTION")],
        ["project-created", attribute(project, "CREATION")],
        ["project-modified", attribute(project, "MODIFICATION")],
      ],
    ])
  );
  return section;
}

function roomText(device) {
  if ((parseInt(attribute(device, "ALLROOMS"), 10) || 0) !== 0) return "All rooms";
  return String((parseInt(attribute(device, "ROOM"), 10) || 0) + 1);
}

const DATA_POINT_ELEMENTS = ["PVANALOG", "PVBINARY", "PVSTRING", "PVDATE"];

function deviceSection(device) {
  const section = make("section", undefined, "installation");
  section.appendChild(make("h2", attribute(device, "NAME"), "installation-name"));
  section.appendChild(
    table("facts", ["URL", "Room", "Description"], [
      [
        ["installation-url", attribute(device, "URL")],
        ["installation-room", roomText(device)],
        ["installation-description", attribute(device, "DESCRIPTION")],
      ],
    ])
  );
  const points = Array.from(device.children).filter((e) =>
    DATA_POINT_ELEMENTS.some((name) => sameName(e.nodeName, name))
  );
  section.appendChild(
    table(
      "datapoints",
      ["Name", "Value", "Unit", "Rights", "Description"],
      points.map((p) => [
        ["dp-name", attribute(p, "NAME")],
        [sameName(p.nodeName, "PVSTRING") ? "dp-value dp-text" : "dp-value", attribute(p, "VALUE")],
        ["dp-unit", attribute(p, "PVUNIT0")],
        ["dp-rights", rightsText(attribute(p, "ACCESS"))],
        ["dp-description", attribute(p, "DESCRIPTION")],
      ])
    )
  );
  return section;
}

function render(xml) {
  const root = xml.documentElement;
  if (!root || !sameName(root.nodeName, "PVPROJECT") || xml.getElementsByTagName("parsererror").length > 0)
    throw new Error("The file " + DATA_FILE + " is no Luvento project file.");
  const report = document.getElementById("report");
  report.replaceChildren(projectSection(firstChild(root, "PROJECT")));
  let count = 0;
  for (const luvento of childElements(root, "LUVENTO"))
    for (const devices of childElements(luvento, "DEVICES"))
      for (const device of childElements(devices, "DEVICE")) {
        report.appendChild(deviceSection(device));
        ++count;
      }
  if (count === 0) report.appendChild(make("p", "The project has no installations.", "empty"));
  document.title = "Luvento report: " + attribute(firstChild(root, "PROJECT"), "NAME");
}

// XMLHttpRequest rather than fetch: it reads file:// addresses in every browser engine
// that allows a local page to read its neighbours at all.
function readDataFile() {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open("GET", DATA_FILE);
    request.onload = () => {
      const ok = request.status === 200 || (request.status === 0 && request.responseText);
      if (!ok) return reject(new Error("The file " + DATA_FILE + " could not be read."));
      resolve(new DOMParser().parseFromString(request.responseText, "application/xml"));
    };
    request.onerror = () => reject(new Error("The file " + DATA_FILE + " could not be read."));
    request.send();
  });
}

function show() {
  const status = document.getElementById("status");
  readDataFile()
    .then((xml) => {
      render(xml);
      status.textContent = "";
      document.body.dataset.state = "ready";
    })
    .catch((error) => {
      status.textContent = error.message;
      document.body.dataset.state = "error";
    });
}

show();
