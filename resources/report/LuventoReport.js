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

function dataPointsOf(device) {
  return Array.from(device.children).filter((e) => DATA_POINT_ELEMENTS.some((name) => sameName(e.nodeName, name)));
}

// The colour an installation shows, mixed as the editor's tree does: red, green and blue
// with white added to all three, scaled by lightness. The file does not say which colour
// was written last, so the colour temperature stands in only while the four are all 0.
const TYPE = { red: 1, green: 2, blue: 3, white: 4, colorTemperature: 5, lightness: 7 };

function valueOfType(points, type) {
  const point = points.find((p) => parseInt(attribute(p, "VLTYPE"), 10) === type);
  const value = parseFloat(attribute(point, "VALUE"));
  return Number.isFinite(value) ? value : 0;
}

function clamp(value, low, high) {
  return Math.min(Math.max(value, low), high);
}

// Linear parts 0..1 scaled by lightness (percent) into bytes.
function scaled(parts, lightness) {
  const l = clamp(lightness, 0, 100) / 100;
  return parts.map((v) => Math.round(clamp(v, 0, 1) * l * 255));
}

// The black-body curve fitted to sRGB, as the editor draws it.
function temperatureParts(kelvin) {
  const t = clamp(kelvin, 1000, 40000) / 100;
  if (t <= 66) {
    const g = 99.4708025861 * Math.log(t) - 161.1195681661;
    const b = t <= 19 ? 0 : 138.5177312231 * Math.log(t - 10) - 305.0447927307;
    return [1, g / 255, b / 255];
  }
  return [329.698727446 * Math.pow(t - 60, -0.1332047592) / 255, 288.1221695283 * Math.pow(t - 60, -0.0755148492) / 255, 1];
}

function installationColour(points) {
  const [red, green, blue, white] = [TYPE.red, TYPE.green, TYPE.blue, TYPE.white].map((t) => valueOfType(points, t));
  const lightness = valueOfType(points, TYPE.lightness);
  if (red === 0 && green === 0 && blue === 0 && white === 0)
    return scaled(temperatureParts(valueOfType(points, TYPE.colorTemperature)), lightness);
  const w = white / 100;
  return scaled([red / 100 + w, green / 100 + w, blue / 100 + w], lightness);
}

function swatch(points) {
  const [r, g, b] = installationColour(points);
  const element = make("span", undefined, "swatch");
  element.style.backgroundColor = "rgb(" + r + ", " + g + ", " + b + ")";
  element.setAttribute("aria-hidden", "true");
  return element;
}

function deviceSection(device) {
  const points = dataPointsOf(device);
  const section = make("section", undefined, "installation");
  const heading = make("h2", attribute(device, "NAME"), "installation-name");
  heading.prepend(swatch(points));
  section.appendChild(heading);
  section.appendChild(
    table("facts", ["URL", "Room", "Description"], [
      [
        ["installation-url", attribute(device, "URL")],
        ["installation-room", roomText(device)],
        ["installation-description", attribute(device, "DESCRIPTION")],
      ],
    ])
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
