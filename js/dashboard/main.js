// The dashboard page. The program calls two global functions: setDarkMode(bool) and
// setRepresentedObject(summary). Everything is drawn from the summary; nothing is fetched.
import { BarController, BarElement, CategoryScale, Chart, Legend, LinearScale, LineController, LineElement, PointElement, Tooltip } from 'chart.js';
import { cards, chartData, groups, tagRows, withoutRateLines } from './view.js';

Chart.register(BarController, BarElement, CategoryScale, LinearScale, LineController, LineElement, PointElement, Tooltip, Legend);

let summary = null;
let dark = false;
let chart = null;

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function colors() {
  const style = getComputedStyle(document.body);
  const read = (name) => style.getPropertyValue(name).trim();
  return { credit: read('--credit'), debit: read('--debit'), revenue: read('--revenue'), text: read('--muted'), grid: read('--grid') };
}

function renderCards() {
  const box = document.getElementById('cards');
  box.replaceChildren();
  for (const card of cards(summary)) {
    const node = element('section', `card card-${card.id}`);
    node.id = `card-${card.id}`;
    node.append(element('h2', '', card.title));
    const value = element('div', 'value', card.value);
    value.id = `${card.id}-value`;
    node.append(value);
    for (const line of card.lines) node.append(element('div', 'line', line));
    box.append(node);
  }
}

function renderChart() {
  const data = chartData(summary);
  document.getElementById('chart-title').textContent = data.title;
  const c = colors();
  const s = summary.strings ?? {};
  const config = {
    data: {
      labels: data.labels,
      datasets: [
        { type: 'bar', label: s.Credit ?? '', data: data.credit, backgroundColor: c.credit, borderRadius: 3, order: 2 },
        { type: 'bar', label: s.Debit ?? '', data: data.debit, backgroundColor: c.debit, borderRadius: 3, order: 2 },
        { type: 'line', label: s.Total ?? '', data: data.revenue, borderColor: c.revenue, backgroundColor: c.revenue, pointRadius: 3, tension: 0.25, cubicInterpolationMode: 'monotone', order: 1 },
      ],
    },
    options: {
      animation: false,
      maintainAspectRatio: false,
      interaction: { mode: 'index', intersect: false },
      plugins: {
        legend: { labels: { color: c.text, boxWidth: 12 } },
        tooltip: {
          callbacks: {
            label: (ctx) => {
              const tip = data.tips[ctx.dataIndex] ?? {};
              return ctx.datasetIndex === 0 ? `${ctx.dataset.label} ${tip.credit}` : ctx.datasetIndex === 1 ? `${ctx.dataset.label} ${tip.debit}` : [tip.revenue, tip.withoutRate].filter((l) => l);
            },
          },
        },
      },
      scales: {
        x: { ticks: { color: c.text }, grid: { display: false } },
        y: { ticks: { color: c.text }, grid: { color: c.grid }, beginAtZero: true },
      },
    },
  };
  if (chart) chart.destroy();
  chart = new Chart(document.getElementById('bars'), config);
}

function renderGroups() {
  const box = document.getElementById('groups');
  box.replaceChildren();
  for (const group of groups(summary)) {
    const node = element('section', `group group-${group.side}`);
    node.id = group.id;
    node.append(element('h2', '', group.title));
    if (group.rows.length === 0) node.append(element('div', 'empty', '–'));
    for (const row of group.rows) {
      const line = element('div', `row ${row.mode}`);
      const bar = element('div', 'bar');
      bar.style.width = `${Math.round(row.share * 100)}%`;
      line.append(bar, element('span', 'title', row.title), element('span', 'sum', row.sum));
      // A sum that leaves receipts out says how many.
      if (row.withoutRate > 0) line.title = withoutRateLines(summary.strings ?? {}, row.withoutRate)[0];
      node.append(line);
    }
    box.append(node);
  }
}

function renderTags() {
  const s = summary.strings ?? {};
  const rows = tagRows(summary);
  const box = document.getElementById('tags');
  box.replaceChildren();
  box.hidden = rows.length === 0;
  if (rows.length === 0) return;
  box.append(element('h2', '', s.Tags ?? ''));
  const table = element('table');
  const head = element('tr');
  for (const text of ['', s.Credit ?? '', s.Debit ?? '', s.Total ?? '']) head.append(element('th', '', text));
  table.append(head);
  for (const row of rows) {
    const tr = element('tr');
    tr.append(element('td', 'title', row.title), element('td', 'sum', row.credit), element('td', 'sum', row.debit), element('td', 'sum total', row.sum));
    if (row.withoutRate > 0) tr.title = withoutRateLines(s, row.withoutRate)[0];
    table.append(tr);
  }
  box.append(table);
}

function render() {
  if (!summary) return;
  document.documentElement.lang = String(summary.locale ?? '').split('_')[0] || 'en';
  document.getElementById('title').textContent = summary.title ?? '';
  renderCards();
  renderChart();
  renderGroups();
  renderTags();
}

window.setDarkMode = (value) => {
  dark = value === true;
  document.body.classList.toggle('dark', dark);
  render();
};

window.setRepresentedObject = (value) => {
  summary = value && typeof value === 'object' ? value : null;
  render();
};
